#pragma once

// What the card client does over the reader access functions, for the tests
// of each backend: the identity selection, a chained file read, the security
// module's mutual authentication with the demo keys, and a scoped
// QRTAPI_CONFIG file.

#include "platform/readeraccess/qrtapi.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace qrt::test {

ApduRecord Command(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, std::initializer_list<uint8_t> data = {},
                   int32_t le = 0);

// SELECT of the identity application; its status word.
uint16_t SelectIdentity(int32_t card);

// Announces (file, offset, length) and fetches the pieces as the card
// announces them; the bytes read, the commands counted in *exchanges.
std::vector<uint8_t> ReadRegion(int32_t card, uint16_t file, uint16_t offset, uint16_t length, int *exchanges);

// Challenge, AUTHENTICATE and GET RESPONSE; true when the module's answer is
// the session proof the demo keys give.
bool AuthenticateDemoSam(int32_t sam);

class ScopedConfig {
public:
    explicit ScopedConfig(const std::string &body);
    ~ScopedConfig();
    ScopedConfig(const ScopedConfig &) = delete;
    ScopedConfig &operator=(const ScopedConfig &) = delete;

private:
    std::filesystem::path path_;
};

std::string DemoProfilePath();

} // namespace qrt::test
