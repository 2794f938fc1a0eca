#pragma once

// Where the card keeps each value of its applications: the card-side layout
// of the personal-data, address, driving-licence and immigration files. The
// profile names each value by the key of its row.

#include <cstdint>
#include <span>
#include <string_view>

namespace qrt::sim {

enum class FieldKind : uint8_t {
    Text, // 8-bit characters, padded to the width
    Hex,  // raw bytes given as hex digits; packed-decimal dates and postcodes too
};

struct FieldLayout {
    std::string_view key;
    uint8_t file;
    uint16_t offset;
    uint16_t width;
    FieldKind kind;
};

struct FileLayout {
    uint8_t file;
    uint16_t size;
};

struct AppLayout {
    std::string_view section; // profile section of the application
    std::span<const FileLayout> files;
    std::span<const FieldLayout> fields;
};

std::span<const AppLayout> CardLayout();

// The photo file: a 3-byte header (01, then the JPEG length high byte first)
// and the JPEG.
constexpr uint8_t PhotoFile = 2;
constexpr uint16_t PhotoHeaderSize = 3;
constexpr uint16_t PhotoMaxSize = 4000;

} // namespace qrt::sim
