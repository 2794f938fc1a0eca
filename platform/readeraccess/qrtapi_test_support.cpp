/*
 * Drives a card or a security module through the exported functions as a client would. Command
 * builds a zeroed record; the other helpers send such records and let each status word decide the
 * next step. They expect a handle whose session has already started, and the configuration
 * ScopedConfig sets has to be in place before the port's first open.
 */
#include "platform/readeraccess/qrtapi_test_support.h"

#include "platform/readeraccess/sim/triple_des.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace qrt::test {

ApduRecord Command(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, std::initializer_list<uint8_t> data, int32_t le)
{
    ApduRecord r{};
    r.CLA = cla;
    r.INS = ins;
    r.P1 = p1;
    r.P2 = p2;
    r.Lc = static_cast<int32_t>(data.size());
    // The data has to fit the 256 bytes of Data.
    std::copy(data.begin(), data.end(), r.Data);
    r.Le = le;
    return r;
}

uint16_t SelectIdentity(int32_t card)
{
    ApduRecord r = Command(0x00, 0xA4, 0x04, 0x00, {0xA0, 0x00, 0x00, 0x00, 0x74, 0x4A, 0x50, 0x4E, 0x00, 0x10});
    // 0 stands for a failed exchange.
    return QR_ExchangeAPDU(card, &r) == 0 ? r.SW : 0;
}

std::vector<uint8_t> ReadRegion(int32_t card, uint16_t file, uint16_t offset, uint16_t length, int *exchanges)
{
    const auto lo = [](uint16_t v) { return static_cast<uint8_t>(v & 0xFF); };
    const auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
    // Two-byte values go low byte first: a length of 424, 0x01A8, is sent as A8 01.
    ApduRecord r = Command(0xCC, 0x00, 0, 0,
                           {lo(file), hi(file), 0x01, 0x00, lo(offset), hi(offset), lo(length), hi(length)});
    std::vector<uint8_t> bytes;
    *exchanges = 1;
    if (QR_ExchangeAPDU(card, &r) != 0)
        return bytes;
    while ((r.SW >> 8) == 0x61) {
        r = Command(0xCC, 0x06, 0, 0, {}, r.SW & 0xFF);
        ++*exchanges;
        // A failure midway drops the pieces already read, so a caller gets no truncated region.
        if (QR_ExchangeAPDU(card, &r) != 0 || ((r.SW >> 8) != 0x61 && r.SW != 0x9000))
            return {};
        // Le now holds the length received, no longer the length asked for.
        bytes.insert(bytes.end(), r.Response, r.Response + r.Le);
    }
    return bytes;
}

bool AuthenticateDemoSam(int32_t sam)
{
    using sim::Block;
    using sim::TripleDes;
    // The demo keys: MD5 of each reversed demo key source text.
    const Block leftKc{0x68, 0x67, 0xD3, 0x54, 0x73, 0x6D, 0x43, 0x11};
    const Block leftKt{0x29, 0x70, 0x47, 0xC6, 0xDB, 0x73, 0x72, 0x19};
    const Block rightKc{0x2B, 0xD5, 0x9F, 0x6B, 0x16, 0x4A, 0x97, 0xDE};
    const Block rightKt{0x7C, 0xBB, 0x7F, 0xB7, 0x6F, 0x32, 0x06, 0xE8};
    const Block rndt{1, 2, 3, 4, 5, 6, 7, 8};

    ApduRecord r = Command(0x80, 0x84, 0, 0, {}, 8);
    if (QR_ExchangeAPDU(sam, &r) != 0 || r.SW != 0x9000 || r.Le != 8)
        return false;
    Block rndc{};
    std::memcpy(rndc.data(), r.Response, 8);
    const Block x = TripleDes(rndc, leftKt, rightKt);
    r = Command(0x80, 0x82, 0, 0);
    // Set by hand because the data is copied in afterwards: 8 bytes of encrypted challenge and 8
    // of rndt.
    r.Lc = 16;
    std::memcpy(r.Data, x.data(), 8);
    std::memcpy(r.Data + 8, rndt.data(), 8);
    // 6108 means that the 8-byte answer is waiting for the fetch below.
    if (QR_ExchangeAPDU(sam, &r) != 0 || r.SW != 0x6108)
        return false;
    r = Command(0x80, 0xC0, 0, 0, {}, 8);
    if (QR_ExchangeAPDU(sam, &r) != 0 || r.SW != 0x9000 || r.Le != 8)
        return false;
    const Block leftKs = TripleDes(TripleDes(rndc, leftKc, rightKc), leftKt, rightKt);
    // The key halves are swapped here compared with the left half; both sides must use the same
    // order to reach the same session key.
    const Block rightKs = TripleDes(rndt, rightKt, leftKt);
    const Block z = TripleDes(rndt, leftKs, rightKs);
    return std::memcmp(r.Response, z.data(), 8) == 0;
}

// The file name depends only on the process id, so two objects alive at once in a process would
// share one file.
ScopedConfig::ScopedConfig(const std::string &body)
    : path_(std::filesystem::temp_directory_path() / ("qrtapi-test-" + std::to_string(::getpid()) + ".ini"))
{
    std::ofstream(path_) << body;
    ::setenv("QRTAPI_CONFIG", path_.c_str(), 1);
}

ScopedConfig::~ScopedConfig()
{
    ::unsetenv("QRTAPI_CONFIG");
    std::filesystem::remove(path_);
}

std::string DemoProfilePath() { return QRTAPI_PROFILE_DIR "/demo-card.ini"; }

} // namespace qrt::test
