#pragma once

#include <array>
#include <cstdint>

namespace krd45 {

enum class CardApp { Identity = 1, DrivingLicence = 2, Immigration = 3 };

using Aid = std::array<uint8_t, 10>;

// The application's identifier, and the one older cards answer to instead.
const Aid &AidOf(CardApp app);
const Aid &AlternateAidOf(CardApp app);

// A file range of the card, rows 1 to 10 of the file index.
struct FileRange {
    uint16_t file;
    uint16_t offset;
    uint16_t length;
};

inline constexpr int JpnPersonalRow = 1;
inline constexpr int JpnPhotoRow = 2;
inline constexpr int JpnAddressRow = 6;
inline constexpr int JpjRow = 7;
inline constexpr int ImmFirstRow = 8; // groups 1 to 3 are rows 8 to 10

const FileRange &fileRange(int row);
// Command data announcing the range: file, 01 00, offset, length (little-endian).
std::array<uint8_t, 8> PresentParamData(int row);
// Command data of the length read: 08 00 00 and the length (little-endian).
std::array<uint8_t, 5> ReadDfData(int row);

} // namespace krd45
