#pragma once

// The camera's directory tables: 32-byte FAT entries as the camera sends
// them, which names the library accepts, their text, their file type, and
// the counts by kind of a table. All of it reads outside input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace storage {

constexpr size_t FatEntrySize = 32;
constexpr char PictureFolder[] = "QD120";

// Name bytes of the 8.3 set only: upper-case letters, digits and the allowed
// marks, blank (or NUL) padding after a non-blank first name byte.
bool HasShortName(const uint8_t *entry);
// A file with the archive bit, not deleted, non-zero size and a valid name.
bool IsListedFile(const uint8_t *entry);
// A folder with a valid name (which leaves out "." and "..") and not deleted.
bool IsListedFolder(const uint8_t *entry);
uint32_t EntrySize(const uint8_t *entry);

// "NAME.EXT" without padding ("" for a deleted entry); a folder's text ends in
// a backslash.
std::string FatNameText(const uint8_t *entry, bool folder);

// The one mapping from a name text to its DSC_IMGTYPE_ code in the picture
// folder: by exact extension, a JPEG's kind by "QDV" or "QDB" in its name.
uint16_t TypeOfName(std::string_view nameText);
// The type of a file at a camera path ("0:\QD120\"): outside the picture folder always 23.
uint16_t ClassifyFile(std::string_view cameraPath, std::string_view nameText);

struct TableCounts {
    uint16_t valid = 0;
    uint32_t avi = 0, wav = 0, raw = 0, jpeg = 0, qdv = 0, qdb = 0, otherJpeg = 0, other = 0;
    uint32_t totalSize = 0; // each file's size up to the next multiple of 512
};
TableCounts CountTable(const uint8_t *table, size_t size);

} // namespace storage
