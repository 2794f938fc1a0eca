/*
 * Decides which raw directory entries count as files or folders, turns their names into text and
 * derives a type code from the text. CountTable joins these steps over a whole table: an entry
 * must pass IsListedFile, then its name text picks the counter. An entry holds the name in bytes 0
 * to 7, the extension in 8 to 10, the attributes in 11 and the size in 28 to 31. The functions
 * keep no state, and the caller must supply complete entries.
 */
#include "camera/storage/fat_table.h"

#include "camera/storage/download_progress.h"

#include <algorithm>
#include <cstring>

namespace storage {
namespace {

constexpr uint8_t DeletedMark = 0xE5;
constexpr uint8_t AttrFolder = 0x10;
constexpr uint8_t AttrArchive = 0x20;

bool ShortNameByte(uint8_t c)
{
    // Lower case is refused. The test for 0 is needed because strchr also finds the terminator of
    // its string.
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr);
}

bool Padding(uint8_t c) { return c == ' ' || c == 0; }

// Valid characters, then padding only; the name part may not be empty.
bool FieldValid(const uint8_t *field, size_t length, bool mayBeEmpty)
{
    size_t used = 0;
    while (used < length && !Padding(field[used])) {
        if (!ShortNameByte(field[used]))
            return false;
        ++used;
    }
    // Once padding starts nothing else may follow, so "AB C" is refused.
    for (size_t i = used; i < length; ++i)
        if (!Padding(field[i]))
            return false;
    return mayBeEmpty || used > 0;
}

std::string FieldText(const uint8_t *field, size_t length)
{
    std::string text;
    for (size_t i = 0; i < length; ++i)
        if (!Padding(field[i]))
            text += char(field[i]);
    return text;
}

} // namespace

bool HasShortName(const uint8_t *entry) { return FieldValid(entry, 8, false) && FieldValid(entry + 8, 3, true); }

uint32_t EntrySize(const uint8_t *entry)
{
    // Assembled byte by byte from little-endian order, so the entry needs no alignment: 00 02 00
    // 00 gives 512. The casts keep the top byte from shifting into an int's sign.
    return uint32_t(entry[28]) | uint32_t(entry[29]) << 8 | uint32_t(entry[30]) << 16 | uint32_t(entry[31]) << 24;
}

bool IsListedFile(const uint8_t *entry)
{
    return (entry[11] & AttrArchive) && entry[0] != DeletedMark && EntrySize(entry) != 0 && HasShortName(entry);
}

bool IsListedFolder(const uint8_t *entry)
{
    // Size is not tested, since FAT records 0 for folders. The "." and ".." entries fail because a
    // dot is no valid name byte.
    return (entry[11] & AttrFolder) && entry[0] != DeletedMark && HasShortName(entry);
}

std::string FatNameText(const uint8_t *entry, bool folder)
{
    if (entry[0] == DeletedMark)
        return std::string();
    // "MOV0001 AVI" becomes "MOV0001.AVI", and the folder "QD120" becomes "QD120\".
    std::string text = FieldText(entry, 8);
    if (!Padding(entry[8]))
        text += '.' + FieldText(entry + 8, 3);
    if (folder && !text.empty())
        text += '\\';
    return text;
}

uint16_t TypeOfName(std::string_view nameText)
{
    const auto dot = nameText.rfind('.');
    if (dot == std::string_view::npos)
        return DSC_IMGTYPE_OTHER;
    const std::string_view name = nameText.substr(0, dot);
    const std::string_view extension = nameText.substr(dot + 1);
    if (extension == "AVI")
        return DSC_IMGTYPE_VDO_CLIP;
    if (extension == "JPG") {
        // QDV is tested first, so a name holding both marks counts as LORES.
        if (name.find("QDV") != std::string_view::npos)
            return DSC_IMGTYPE_LORES;
        if (name.find("QDB") != std::string_view::npos)
            return DSC_IMGTYPE_QDB;
        return DSC_IMGTYPE_HIRES;
    }
    if (extension == "RAW")
        return DSC_IMGTYPE_RAWDATA;
    if (extension == "WAV")
        return DSC_IMGTYPE_AUDIO;
    return DSC_IMGTYPE_OTHER;
}

uint16_t ClassifyFile(std::string_view cameraPath, std::string_view nameText)
{
    // "0:" then the folder.
    if (cameraPath.size() < 2 || cameraPath[1] != ':' || cameraPath.substr(2) != "\\QD120\\")
        return DSC_IMGTYPE_OTHER;
    return TypeOfName(nameText);
}

TableCounts CountTable(const uint8_t *table, size_t size)
{
    TableCounts counts;
    // A partial entry at the end of the table is ignored.
    for (size_t at = 0; at + FatEntrySize <= size; at += FatEntrySize) {
        const uint8_t *entry = table + at;
        if (!IsListedFile(entry))
            continue;
        // Stops at 65535 instead of wrapping to 0.
        if (counts.valid < UINT16_MAX)
            ++counts.valid;
        switch (TypeOfName(FatNameText(entry, false))) {
        case DSC_IMGTYPE_VDO_CLIP: ++counts.avi; break;
        case DSC_IMGTYPE_AUDIO: ++counts.wav; break;
        case DSC_IMGTYPE_RAWDATA: ++counts.raw; break;
        case DSC_IMGTYPE_LORES: ++counts.jpeg, ++counts.qdv; break;
        case DSC_IMGTYPE_QDB: ++counts.jpeg, ++counts.qdb; break;
        case DSC_IMGTYPE_HIRES: ++counts.jpeg, ++counts.otherJpeg; break;
        default: ++counts.other; break;
        }
        // Sizes 1 and 512 both give 512, and 513 gives 1024. The 64-bit sum keeps sizes near 4 GB
        // from wrapping, and the total stops at UINT32_MAX.
        const uint64_t rounded = (uint64_t(EntrySize(entry)) + 511) / 512 * 512;
        counts.totalSize = uint32_t(std::min<uint64_t>(uint64_t(counts.totalSize) + rounded, UINT32_MAX));
    }
    return counts;
}

} // namespace storage
