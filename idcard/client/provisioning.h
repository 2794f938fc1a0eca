#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krd45 {

// The secret values the security module was personalised with. They live in
// a provisioning file only the owner may read, never in the binary, and are
// never logged.
struct Provisioning {
    std::string keySource1;
    std::string keySource2;
    std::array<uint8_t, 8> issuerCode{};
    std::array<uint8_t, 8> codeValue1{};
    std::array<uint8_t, 8> codeValue2{};
};

// The text of a provisioning file: lines "name=value" for key_source_1,
// key_source_2, issuer_code, code_value_1 and code_value_2 (the last three
// exactly 8 characters); blank lines and lines starting with '#' are skipped.
// Gives nothing when the text is incomplete or malformed.
std::optional<Provisioning> ParseProvisioning(std::string_view text);

// Reads a provisioning file as ParseProvisioning does. Gives nothing also
// when the file is missing, not a plain file, larger than 64 KiB, or
// readable or writable by group or others.
std::optional<Provisioning> ReadProvisioning(const std::string &path);

// The provisioning file named by the KRD45_PROVISIONING setting.
std::optional<Provisioning> LoadProvisioning();

} // namespace krd45
