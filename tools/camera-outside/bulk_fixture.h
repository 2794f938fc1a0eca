#pragma once

// The folder fixture behind the transfer library stand-in: directory tables of
// 32-byte entries built from a media folder and its manifests.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace camera_outside {

struct FixtureEntry {
    enum class Kind { File, Folder, Deleted };
    std::array<uint8_t, 32> bytes{};
    Kind kind = Kind::File;
    // A file's contents, or the folder (relative to the media root) a folder entry leads to.
    std::filesystem::path source;
    uint32_t size = 0;
};

struct FixtureTable {
    std::filesystem::path folder; // relative to the media root; empty for the root
    std::vector<FixtureEntry> entries;
    std::vector<uint8_t> bytes; // what the camera sends
};

// The table of a folder below a media root; false when it is no folder.
bool ReadTable(const std::filesystem::path &mediaRoot, const std::filesystem::path &folder, FixtureTable &table);

// The media's sizes and firmware value from the root manifest (defaults when absent).
struct MediaInfo {
    uint64_t total = 64u << 20;
    uint64_t free = 0; // total less the files' sizes unless given
    uint32_t fwVersion = 0x0102;
};
// The free space is counted from the files only when asked for.
MediaInfo ReadMediaInfo(const std::filesystem::path &mediaRoot, bool withFree = false);

// The folder's "deleted" line for a removed file.
bool AddDeletedLine(const std::filesystem::path &folder, const std::string &name, uint32_t size);
// Empties the media, keeping only its space and firmware lines.
bool FormatMedia(const std::filesystem::path &mediaRoot);

} // namespace camera_outside
