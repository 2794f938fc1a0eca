/*
 * Turns a media folder on disk into 32-byte directory entries and reads or rewrites the media's
 * .manifest lines. ReadTable lists the folder, mixes in the deleted entries, sorts by name, then
 * applies the remaining manifest lines in file order and flattens all entries into table.bytes.
 * ReadMediaInfo, AddDeletedLine and FormatMedia work on the same manifest format, so a line added
 * by one call shows in the next ReadTable. Nothing is cached between calls: the folder and its
 * manifest are the only state.
 */
#include "tools/camera-outside/bulk_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace camera_outside {
namespace {

constexpr uint8_t AttrFolder = 0x10;
constexpr uint8_t AttrArchive = 0x20;
constexpr const char *ManifestName = ".manifest";

// Gives the blank-separated words of each directive, so a file name in a directive cannot hold a
// blank. Each returned line has at least one word, which lets callers test line[0] unchecked; a
// missing manifest gives no lines.
std::vector<std::vector<std::string>> ManifestLines(const fs::path &folder)
{
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(folder / ManifestName);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        if (!fields.empty() && fields[0][0] != '#')
            lines.push_back(std::move(fields));
    }
    return lines;
}

// Blank-padded upper-case name and extension, split at the last dot.
std::array<uint8_t, 11> ShortName(const std::string &name)
{
    // Eight name bytes, then three extension bytes, with the dot itself left out: photo.final.jpeg
    // becomes PHOTO.FI followed by JPE.
    std::array<uint8_t, 11> out;
    out.fill(' ');
    const auto dot = name.rfind('.');
    const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
    for (size_t i = 0; i < base.size() && i < 8; ++i)
        out[i] = uint8_t(std::toupper(uint8_t(base[i])));
    for (size_t i = 0; i < ext.size() && i < 3; ++i)
        out[8 + i] = uint8_t(std::toupper(uint8_t(ext[i])));
    return out;
}

// The size field and bytes 28 to 31 have to agree, so both are set here. The lowest byte goes
// first: 70000 (0x11170) gives 70 11 01 00.
void PutSize(FixtureEntry &entry, uint32_t size)
{
    entry.size = size;
    for (int i = 0; i < 4; ++i)
        entry.bytes[28 + i] = uint8_t(size >> (8 * i));
}

FixtureEntry NamedEntry(const std::array<uint8_t, 11> &name, uint8_t attr, FixtureEntry::Kind kind)
{
    FixtureEntry entry;
    std::copy(name.begin(), name.end(), entry.bytes.begin());
    entry.bytes[11] = attr;
    entry.kind = kind;
    return entry;
}

uint32_t FileSize(const fs::path &path)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : uint32_t(std::min<uintmax_t>(size, UINT32_MAX));
}

bool HexBytes(const std::string &text, std::array<uint8_t, 11> &out)
{
    if (text.size() != 22)
        return false;
    for (size_t i = 0; i < 11; ++i) {
        char *end = nullptr;
        const std::string pair = text.substr(2 * i, 2);
        out[i] = uint8_t(std::strtoul(pair.c_str(), &end, 16));
        // strtoul stops at the first character it cannot use, so end rests on the terminator only
        // when the whole pair was read: 4G stops at G. On false, out may be partly written.
        if (*end)
            return false;
    }
    return true;
}

// Finds the first live entry with these 11 bytes; deleted ones are passed over, so attr and size
// lines cannot reach them. The pointer lasts only until the vector grows.
FixtureEntry *FindNamed(std::vector<FixtureEntry> &entries, const std::string &name)
{
    const auto key = ShortName(name);
    for (auto &entry : entries)
        if (entry.kind != FixtureEntry::Kind::Deleted && std::equal(key.begin(), key.end(), entry.bytes.begin()))
            return &entry;
    return nullptr;
}

} // namespace

bool ReadTable(const fs::path &mediaRoot, const fs::path &folder, FixtureTable &table)
{
    const fs::path where = mediaRoot / folder;
    std::error_code error;
    if (!fs::is_directory(where, error))
        return false;
    // Cleared only once the folder is known to exist, so that early false leaves the caller's
    // table as it was.
    table = FixtureTable{};
    table.folder = folder;
    std::vector<FixtureEntry> named;
    for (const auto &item : fs::directory_iterator(where, error)) {
        const std::string name = item.path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        const bool isFolder = item.is_directory(error);
        FixtureEntry entry = NamedEntry(ShortName(name), isFolder ? AttrFolder : AttrArchive,
                                        isFolder ? FixtureEntry::Kind::Folder : FixtureEntry::Kind::File);
        entry.source = isFolder ? folder / name : item.path();
        PutSize(entry, isFolder ? 0 : FileSize(item.path()));
        named.push_back(std::move(entry));
    }
    const auto lines = ManifestLines(where);
    for (const auto &line : lines)
        if (line[0] == "deleted" && line.size() == 3) {
            FixtureEntry entry = NamedEntry(ShortName(line[1]), AttrArchive, FixtureEntry::Kind::Deleted);
            PutSize(entry, uint32_t(std::strtoul(line[2].c_str(), nullptr, 0)));
            named.push_back(std::move(entry));
        }
    // Name order for the named entries, so that a deleted file keeps its place.
    std::stable_sort(named.begin(), named.end(), [](const FixtureEntry &a, const FixtureEntry &b) {
        return std::lexicographical_compare(a.bytes.begin(), a.bytes.begin() + 11, b.bytes.begin(),
                                            b.bytes.begin() + 11);
    });
    // The mark goes in after the sort, because 0xE5 in the first byte would move the entry behind
    // the plain ASCII names.
    for (auto &entry : named)
        if (entry.kind == FixtureEntry::Kind::Deleted)
            entry.bytes[0] = 0xE5;

    // Only a folder below the root gets these two. The parent of a first-level folder is the empty
    // path, which means the root, so its second entry leads back there.
    if (!folder.empty()) {
        std::array<uint8_t, 11> self;
        self.fill(' ');
        self[0] = '.';
        FixtureEntry dot = NamedEntry(self, AttrFolder, FixtureEntry::Kind::Folder);
        dot.source = folder;
        self[1] = '.';
        FixtureEntry dotdot = NamedEntry(self, AttrFolder, FixtureEntry::Kind::Folder);
        dotdot.source = folder.parent_path();
        table.entries.push_back(std::move(dot));
        table.entries.push_back(std::move(dotdot));
    }
    table.entries.insert(table.entries.end(), named.begin(), named.end());

    long tableSize = -1;
    // File order matters: an attr or size line can also change a raw or loop entry, but only one
    // added by an earlier line.
    for (const auto &line : lines) {
        if (line[0] == "attr" && line.size() == 3) {
            // Only the byte changes; entry.kind keeps its value, so setting the folder bit here
            // does not let a file be entered as a folder.
            if (FixtureEntry *entry = FindNamed(table.entries, line[1]))
                entry->bytes[11] = uint8_t(std::strtoul(line[2].c_str(), nullptr, 16));
        } else if (line[0] == "size" && line.size() == 3) {
            if (FixtureEntry *entry = FindNamed(table.entries, line[1]))
                PutSize(*entry, uint32_t(std::strtoul(line[2].c_str(), nullptr, 0)));
        } else if (line[0] == "raw" && line.size() == 4) {
            std::array<uint8_t, 11> name;
            if (!HexBytes(line[1], name))
                continue;
            const uint8_t attr = uint8_t(std::strtoul(line[2].c_str(), nullptr, 16));
            const bool isFolder = attr & AttrFolder;
            FixtureEntry entry = NamedEntry(name, attr,
                                            isFolder ? FixtureEntry::Kind::Folder : FixtureEntry::Kind::File);
            // The attribute's folder bit decides how the source is read: from the media root for a
            // folder, beside this manifest for a file. A folder source of "." becomes the empty
            // path that stands for the root.
            entry.source = isFolder ? fs::path(line[3]).lexically_normal() : where / line[3];
            if (entry.source == ".")
                entry.source.clear();
            PutSize(entry, isFolder ? 0 : FileSize(entry.source));
            table.entries.push_back(std::move(entry));
        } else if (line[0] == "loop" && line.size() == 3) {
            FixtureEntry entry = NamedEntry(ShortName(line[1]), AttrFolder, FixtureEntry::Kind::Folder);
            entry.source = line[2] == "." ? fs::path() : fs::path(line[2]).lexically_normal();
            table.entries.push_back(std::move(entry));
        } else if (line[0] == "tablesize" && line.size() == 2) {
            tableSize = std::strtol(line[1].c_str(), nullptr, 0);
        }
    }
    for (auto &entry : table.entries)
        table.bytes.insert(table.bytes.end(), entry.bytes.begin(), entry.bytes.end());
    // Only the bytes are cut or padded, not the entries: with three entries (96 bytes) and a
    // tablesize of 80, half of the third is sent, yet it can still be used by index.
    if (tableSize >= 0)
        table.bytes.resize(size_t(tableSize), 0);
    return true;
}

MediaInfo ReadMediaInfo(const fs::path &mediaRoot, bool withFree)
{
    MediaInfo info;
    bool freeGiven = false;
    for (const auto &line : ManifestLines(mediaRoot)) {
        if (line[0] == "space" && line.size() >= 2) {
            info.total = std::strtoull(line[1].c_str(), nullptr, 0);
            if (line.size() >= 3) {
                info.free = std::strtoull(line[2].c_str(), nullptr, 0);
                freeGiven = true;
            }
        } else if (line[0] == "fwver" && line.size() == 2) {
            info.fwVersion = uint32_t(std::strtoul(line[1].c_str(), nullptr, 0));
        }
    }
    if (withFree && !freeGiven) {
        uint64_t used = 0;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(mediaRoot, error); !error && it != fs::end(it);
             it.increment(error))
            if (it->is_regular_file(error) && it->path().filename().string()[0] != '.')
                used += FileSize(it->path());
        // Guards the unsigned subtraction: files of 70 MiB on a 64 MiB media leave 0 free, not a
        // huge number.
        info.free = used < info.total ? info.total - used : 0;
    }
    return info;
}

bool AddDeletedLine(const fs::path &folder, const std::string &name, uint32_t size)
{
    std::ofstream out(folder / ManifestName, std::ios::app);
    out << "deleted " << name << ' ' << size << '\n';
    return bool(out);
}

bool FormatMedia(const fs::path &mediaRoot)
{
    // Gathered before anything is removed, because the manifest goes with the other files. Only
    // two words of a line are kept: "space 1000 200" comes back as "space 1000", and the free
    // space is then counted from the files.
    std::vector<std::string> kept;
    for (const auto &line : ManifestLines(mediaRoot))
        if ((line[0] == "space" || line[0] == "fwver") && line.size() >= 2)
            kept.push_back(line[0] + ' ' + line[1]); // an emptied media is all free
    std::error_code error;
    for (const auto &item : fs::directory_iterator(mediaRoot, error))
        fs::remove_all(item.path(), error);
    if (error)
        return false;
    std::ofstream out(mediaRoot / ManifestName);
    for (const auto &line : kept)
        out << line << '\n';
    return bool(out);
}

} // namespace camera_outside
