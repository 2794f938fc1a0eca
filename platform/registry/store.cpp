/*
 * Keeps a tree of registry keys and values in memory and, when it has a file, mirrors it there as
 * text. The public operations lock the store, resolve the path with SplitPath and find, and after
 * a change call Changed, which rewrites the whole file. Open loads that file through ParseStore,
 * which must accept exactly what Serialize writes, so the two change together. Names are compared
 * without regard to ASCII case, but are stored and listed as they were spelled.
 */
#include "platform/registry/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/core/hex_digit.h"

namespace registry {

namespace {

// Both name limits count bytes of the stored text, not characters.
constexpr size_t MaxKeyName = 255;
constexpr size_t MaxValueName = 16383;
// Compared as a whole with a file's first line, so changing it makes existing store files
// unreadable.
constexpr std::string_view Header = "calvane-registry 1";

// Folds ASCII letters only; the bytes of other UTF-8 characters pass unchanged, so accented
// letters stay case-sensitive.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Control characters are refused because a line feed inside a name would break the line-based
// file. The cast matters: as signed chars, bytes from 0x80 up would be negative and be refused
// too. An empty name passes here, which values need; SplitPath refuses it for keys.
bool ValidName(std::string_view name, size_t limit)
{
    return name.size() <= limit &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Writes the file beside its final place, flushes it to the disk and renames
// it over the old one, so that a reader sees the old store or the new one.
bool WriteAtomically(const std::filesystem::path &file, const std::string &text)
{
    // In the same folder as the target, so the rename stays within one file system and can replace
    // the file in one step.
    const std::filesystem::path temporary = file.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < text.size()) {
        // write may take only part of the text, so the loop goes on from where it stopped and
        // repeats a call interrupted by a signal.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // The text has to be on the disk before the rename; otherwise a crash could leave the new name
    // on incomplete contents.
    const bool ok = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Flushing the folder makes the rename itself last through a crash. Its failure is not
    // reported, as the new file is already in place.
    const int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Two upper-case digits a byte: 0A FF becomes "0AFF". Empty data becomes "-", so the field in the
// file is never blank.
std::string Hex(const std::vector<uint8_t> &data)
{
    static const char digits[] = "0123456789ABCDEF";
    if (data.empty())
        return "-";
    std::string out;
    out.reserve(data.size() * 2);
    for (const uint8_t b : data) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

// The reverse of Hex, also taking lower-case digits if HexDigit does. An odd length, too much data
// or a character that is no digit gives nullopt, while "-" gives empty data.
std::optional<std::vector<uint8_t>> Unhex(std::string_view text)
{
    if (text == "-")
        return std::vector<uint8_t>{};
    if (text.size() % 2 != 0 || text.size() / 2 > MaxValueData)
        return std::nullopt;
    std::vector<uint8_t> data(text.size() / 2);
    for (size_t i = 0; i < data.size(); ++i) {
        const int hi = core::HexDigit(text[2 * i]);
        const int lo = core::HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        data[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return data;
}

std::optional<uint32_t> Number(std::string_view text)
{
    // Ten digits are enough for 4294967295, and even 9999999999 fits in 64 bits, so n cannot
    // overflow before the range check below.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    if (n > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<uint32_t>(n);
}

} // namespace

// The order of the key and value maps. It has to fold as SameName does, or a lookup and a
// comparison would disagree about the same name.
bool Store::Less::operator()(const std::string &a, const std::string &b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Fold(x) < Fold(y); });
}

bool Store::SameName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return Fold(x) == Fold(y); });
}

// Splits a path at its backslashes and accepts it only if it starts with one of the two roots, in
// any case. Every other function relies on this check for the form of a path.
std::optional<std::vector<std::string>> SplitPath(std::string_view path)
{
    std::vector<std::string> names;
    size_t start = 0;
    // The <= lets a final backslash produce one more, empty name, which is refused. For "A\B"
    // start goes 0, 2, 4 and the loop ends; for "A\" it reaches 2, equal to the size, and the path
    // fails. An empty path fails in the same way.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || !ValidName(name, MaxKeyName))
            return std::nullopt;
        names.emplace_back(name);
        start = end + 1;
    }
    if (names.empty())
        return std::nullopt;
    const Store::Less less;
    // Two names are equal when neither sorts before the other.
    const auto same = [&](std::string_view root) {
        return !less(names[0], std::string(root)) && !less(std::string(root), names[0]);
    };
    if (!same(MachineRoot) && !same(UserRoot))
        return std::nullopt;
    return names;
}

// Both roots exist from the start, so a root path is found even in an empty store. root_ itself
// has no name and is never written out.
Store::Store(std::filesystem::path file) : file_(std::move(file))
{
    root_.subkeys[std::string(MachineRoot)].name = MachineRoot;
    root_.subkeys[std::string(UserRoot)].name = UserRoot;
}

// The empty file name is what tells Changed to write nothing.
std::unique_ptr<Store> Store::InMemory() { return std::unique_ptr<Store>(new Store({})); }

// A missing file is no error: the store starts with its two roots, and the first change creates
// the file. For an unreadable or malformed file the result is null and error holds the reason.
std::unique_ptr<Store> Store::Open(const std::filesystem::path &folder, std::string &error)
{
    std::unique_ptr<Store> store(new Store(folder / FileName));
    std::error_code ec;
    if (!std::filesystem::exists(store->file_, ec))
        return store;
    std::ifstream in(store->file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Catches a file that could not be opened. An empty one gets past this and is refused by
    // ParseStore.
    if (!in) {
        error = store->file_.string() + ": cannot be read";
        return nullptr;
    }
    if (auto reason = ParseStore(text.str(), *store)) {
        error = store->file_.string() + ": " + *reason;
        return nullptr;
    }
    return store;
}

// Takes no lock; callers already hold mutex_. Null stands for both a malformed path and a missing
// key. The pointer may be used only while the lock is held, since a deletion frees the key.
const Store::Key *Store::find(std::string_view path) const
{
    const auto names = SplitPath(path);
    if (!names)
        return nullptr;
    const Key *key = &root_;
    for (const auto &name : *names) {
        const auto it = key->subkeys.find(name);
        if (it == key->subkeys.end())
            return nullptr;
        key = &it->second;
    }
    return key;
}

// as_const selects the const overload; without it the function would call itself without end.
Store::Key *Store::find(std::string_view path) { return const_cast<Key *>(std::as_const(*this).find(path)); }

// Called with the lock held, after the tree has changed. On Io the change stays in memory, and the
// next successful write includes it, as the whole tree is written each time.
Status Store::Changed()
{
    if (file_.empty())
        return Status::Ok;
    return WriteAtomically(file_, Serialize()) ? Status::Ok : Status::Io;
}

// Creates missing parents along the way. If the whole path exists already, the result is Ok and
// the file is not rewritten.
Status Store::CreateKey(std::string_view path)
{
    const std::lock_guard lock(mutex_);
    const auto names = SplitPath(path);
    if (!names)
        return Status::Invalid;
    Key *key = &root_;
    bool created = false;
    for (const auto &name : *names) {
        // try_emplace leaves an existing key alone, so a key keeps the spelling it was created
        // with.
        auto [it, inserted] = key->subkeys.try_emplace(name);
        if (inserted) {
            it->second.name = name;
            created = true;
        }
        key = &it->second;
    }
    return created ? Changed() : Status::Ok;
}

bool Store::KeyExists(std::string_view path) const
{
    const std::lock_guard lock(mutex_);
    return find(path) != nullptr;
}

Status Store::DeleteKey(std::string_view path)
{
    const std::lock_guard lock(mutex_);
    const auto names = SplitPath(path);
    if (!names)
        return Status::Invalid;
    // A single name is a root, and the roots must stay.
    if (names->size() == 1)
        return Status::Invalid;
    // With at least two names there is a backslash to find: for "R\A\B" the parent is "R\A" and
    // the last name "B". Erasing it removes its values and the whole subtree with it.
    const size_t cut = path.rfind('\\');
    Key *parent = find(path.substr(0, cut));
    if (parent == nullptr || parent->subkeys.erase(names->back()) == 0)
        return Status::NotFound;
    return Changed();
}

Status Store::SetValue(std::string_view path, std::string_view name, Value value)
{
    const std::lock_guard lock(mutex_);
    // Checked before the lookup, so a bad name or oversized data gives Invalid even when the key
    // is missing.
    if (!ValidName(name, MaxValueName) || value.data.size() > MaxValueData)
        return Status::Invalid;
    Key *key = find(path);
    // find does not say why it failed, so the path is split again to tell a missing key from a
    // malformed path.
    if (key == nullptr)
        return SplitPath(path) ? Status::NotFound : Status::Invalid;
    // Replaces an existing value whose name differs only in case; the spelling listed later is the
    // latest one.
    key->values[std::string(name)] = {std::string(name), std::move(value)};
    return Changed();
}

// Returns a copy, which stays valid after the lock is released.
std::optional<Value> Store::value(std::string_view path, std::string_view name) const
{
    const std::lock_guard lock(mutex_);
    const Key *key = find(path);
    if (key == nullptr)
        return std::nullopt;
    const auto it = key->values.find(std::string(name));
    if (it == key->values.end())
        return std::nullopt;
    return it->second.second;
}

// Takes no lock itself, as value does. A missing value, one that is not a string and an empty
// string all give an empty result.
std::string Store::Text(std::string_view path, std::string_view name) const
{
    const auto found = value(path, name);
    const auto string = found ? found->AsString() : std::nullopt;
    return string ? ToUtf8(*string) : std::string();
}

// A malformed path gives NotFound here, not Invalid as in SetValue.
Status Store::DeleteValue(std::string_view path, std::string_view name)
{
    const std::lock_guard lock(mutex_);
    Key *key = find(path);
    if (key == nullptr || key->values.erase(std::string(name)) == 0)
        return Status::NotFound;
    return Changed();
}

// Names come in the order of the map, without regard to case. A missing key and one without
// subkeys both give an empty list.
std::vector<std::string> Store::Subkeys(std::string_view path) const
{
    const std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    if (const Key *key = find(path)) {
        for (const auto &[folded, sub] : key->subkeys)
            names.push_back(sub.name);
    }
    return names;
}

// A value stored under the empty name is listed as an empty string.
std::vector<std::string> Store::ValueNames(std::string_view path) const
{
    const std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    if (const Key *key = find(path)) {
        for (const auto &[folded, v] : key->values)
            names.push_back(v.first);
    }
    return names;
}

// Takes no lock, because Changed calls it while holding mutex_.
std::string Store::Serialize() const
{
    std::string out(Header);
    out += '\n';
    // A lambda cannot name itself, so it is passed to itself as self. A key's values follow
    // directly on its line and come before its subkeys, because ParseStore gives each value to the
    // last key line it read.
    const auto walk = [&out](const auto &self, const Key &key, const std::string &path) -> void {
        out += "key " + path + '\n';
        // The name goes last because it may contain spaces. Type 4 with bytes 01 00 00 00 and the
        // name Count gives "value 4 01000000 Count".
        for (const auto &[folded, v] : key.values)
            out += "value " + std::to_string(v.second.type) + ' ' + Hex(v.second.data) + ' ' + v.first + '\n';
        for (const auto &[folded, sub] : key.subkeys)
            self(self, sub, path + '\\' + sub.name);
    };
    for (const auto &[folded, root] : root_.subkeys)
        walk(walk, root, root.name);
    return out;
}

// Line by line: the header, then "key <path>" lines, each followed by its
// "value <type> <hex or -> <name>" lines.
std::optional<std::string> ParseStore(std::string_view text, Store &store)
{
    size_t lineNumber = 0;
    // The key of the latest key line, which takes the values that follow. On an error the entries
    // read so far remain in the store, and Open throws that store away.
    Store::Key *key = nullptr;
    const auto fail = [&lineNumber](const char *what) { return "line " + std::to_string(lineNumber) + ": " + what; };
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        // Each line must end in a line feed, the last one too, so a file cut off in the middle of
        // a line is refused.
        if (end == std::string_view::npos)
            return fail("no line end");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (lineNumber == 1) {
            if (line != Header)
                return fail("not a registry store");
            continue;
        }
        if (line.starts_with("key ")) {
            const std::string_view path = line.substr(4);
            const auto names = SplitPath(path);
            if (!names)
                return fail("malformed key path");
            // Walks from the root and adds missing parents, as CreateKey does, but writes nothing.
            // A key that appears twice is merged into one.
            key = &store.root_;
            for (const auto &name : *names) {
                auto [it, inserted] = key->subkeys.try_emplace(name);
                if (inserted)
                    it->second.name = name;
                key = &it->second;
            }
            continue;
        }
        if (!line.starts_with("value "))
            return fail("neither a key nor a value");
        if (key == nullptr)
            return fail("a value before any key");
        line.remove_prefix(6);
        const size_t typeEnd = line.find(' ');
        if (typeEnd == std::string_view::npos)
            return fail("no value data");
        const auto type = Number(line.substr(0, typeEnd));
        line.remove_prefix(typeEnd + 1);
        // Without a second space the data runs to the end of the line and the name is empty.
        // Serialize writes an unnamed value with a trailing space, which gives the same result.
        const size_t dataEnd = line.find(' ');
        const auto data = Unhex(line.substr(0, dataEnd));
        const std::string_view name = dataEnd == std::string_view::npos ? std::string_view() : line.substr(dataEnd + 1);
        if (!type || !data)
            return fail("malformed value type or data");
        if (!ValidName(name, MaxValueName))
            return fail("malformed value name");
        // If a name occurs twice under a key, the later line wins.
        key->values[std::string(name)] = {std::string(name), Value{*type, std::move(*data)}};
    }
    // No line was read, so the header was never checked; an empty text must not pass as a valid
    // store.
    if (lineNumber == 0)
        return std::string("empty file");
    return std::nullopt;
}

} // namespace registry
