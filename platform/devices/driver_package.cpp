/*
 * Turns the text of a driver package into a DriverPackage, or into a line number and a reason at
 * the first line it refuses. ParseDriverPackage walks the text line by line and remembers the
 * current section: headings change it, path lines are checked and stored directly, and name=value
 * lines go through Take, which picks the field by section and name. Required fields are checked
 * after the last line, since sections may come in any order.
 */
#include "platform/devices/driver_package.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/devices/installation.h"

namespace devices {
namespace {

// Counted in bytes without the '\n' and before trimming, so blanks and a '\r' count too: 1024
// bytes pass, 1025 are refused.
constexpr size_t LongestLine = 1024;

// The result is a view into the caller's text, so it is valid only as long as that text. Dropping
// '\r' at the end makes CRLF and LF files read alike.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Folds ASCII letters only, independent of the locale; bytes above 0x7F must match exactly.
bool SameFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

bool HasControl(std::string_view text)
{
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters without the cast, refusing UTF-8 text. A tab (0x09) inside a value does
        // count.
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

// A registry path below a key: parts separated by '\', none empty or a dot name.
bool SafeKeyPath(std::string_view path)
{
    if (path.empty() || path.size() > 255 || HasControl(path))
        return false;
    size_t start = 0;
    // The '<=' lets the loop see the empty part after a trailing '\'. For "a\" the first part ends
    // at 1, start becomes 2, which equals the size, and the empty part there is refused. For "a"
    // start also becomes 2, but the size is 1 and the loop ends.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// A folder below the system root: a key path whose parts are file names too
// (no other separator, no drive).
bool SafeFolderPath(std::string_view path)
{
    // SafeKeyPath has already refused ".." and empty parts, so only the other separators are left
    // to check: "C:\twain_32" fails on its ':'.
    return SafeKeyPath(path) && path.find_first_of("/:") == std::string_view::npos;
}

// A name within one key: no separator.
bool SafeName(std::string_view name)
{
    // Only a whole name of "." or ".." is refused; dots within a name, as in "a..b", pass.
    return !name.empty() && name.size() <= 255 && !HasControl(name) && name.find('\\') == std::string_view::npos &&
           name != "." && name != "..";
}

// None is the state before the first heading; a name=value line met there is refused by Take.
enum class Section { None, Version, Device, Services, DriverKey, DriverSubkeys, MachineKeys, SystemFolders };

std::optional<Section> SectionNamed(std::string_view name)
{
    const std::pair<const char *, Section> names[] = {{"Version", Section::Version},
                                                      {"Device", Section::Device},
                                                      {"Services", Section::Services},
                                                      {"DriverKey", Section::DriverKey},
                                                      {"DriverSubkeys", Section::DriverSubkeys},
                                                      {"MachineKeys", Section::MachineKeys},
                                                      {"SystemFolders", Section::SystemFolders}};
    // The name comes without its brackets but untrimmed, so "[version]" is found and "[ Version ]"
    // is not.
    for (const auto &[text, section] : names) {
        if (SameFolded(name, text))
            return section;
    }
    return std::nullopt;
}

// One "name=value" line of a section into the package; the reason when refused.
std::optional<std::string> Take(DriverPackage &package, Section section, std::string_view name, std::string_view value)
{
    const auto is = [name](const char *n) { return SameFolded(name, n); };
    const auto guid = [value]() { return ParseGuid(value); };
    switch (section) {
    // Fields with a single value keep the last line given, while hardware ids, interfaces and
    // co-installers add up in the order of the text.
    case Section::Version:
        if (is("Class")) {
            if (!SafeName(value))
                return "bad class name";
            package.className = value;
        } else if (is("ClassGuid")) {
            const auto g = guid();
            if (!g)
                return "bad class guid";
            package.classGuid = *g;
        } else {
            return "unknown name";
        }
        return std::nullopt;
    case Section::Device:
        // Runs before the name is looked at, so an unknown name with an empty value is reported as
        // an empty value.
        if (HasControl(value) || value.empty())
            return "empty or bad value";
        if (is("HardwareId")) {
            if (value.find(',') != std::string_view::npos)
                return "bad hardware id";
            package.hardwareIds.emplace_back(value);
        } else if (is("Description")) {
            package.description = value;
        } else if (is("Manufacturer")) {
            package.manufacturer = value;
        } else if (is("Service")) {
            if (!SafeName(value))
                return "bad service name";
            package.service = value;
        } else if (is("Interface")) {
            const auto g = guid();
            if (!g)
                return "bad interface guid";
            package.interfaces.push_back(*g);
        } else if (is("CoInstaller")) {
            // Splits at the first comma and trims both halves, so "a.dll, Entry" gives "a.dll" and
            // "Entry". The module must be a bare file name, without folder or drive.
            const size_t comma = value.find(',');
            if (comma == std::string_view::npos)
                return "co-installer without entry";
            const std::string_view module = Trimmed(value.substr(0, comma));
            const std::string_view entry = Trimmed(value.substr(comma + 1));
            if (!SafeName(module) || module.find_first_of("/:") != std::string_view::npos || entry.empty())
                return "bad co-installer";
            package.coInstallers.push_back({std::string(module), std::string(entry)});
        } else if (is("Restart")) {
            if (!SameFolded(value, "yes") && !SameFolded(value, "no"))
                return "restart is yes or no";
            package.restart = SameFolded(value, "yes");
        } else {
            return "unknown name";
        }
        return std::nullopt;
    case Section::Services:
        if (!SafeName(name) || value.empty() || HasControl(value))
            return "bad service";
        package.services.emplace_back(std::string(name), std::string(value));
        return std::nullopt;
    case Section::DriverKey: {
        // Unlike in [Device], an empty value is allowed here and becomes an empty text.
        if (!SafeName(name) || HasControl(value))
            return "bad value";
        PackageValue v;
        v.name = name;
        if (value.substr(0, 6) == "dword:") {
            const std::string_view digits = value.substr(6);
            // from_chars takes no sign or leading blank for an unsigned number and reports
            // overflow: 4294967295 fits, 4294967296 does not. It stops quietly at the 'x' of
            // "12x", so end must also be at the last digit.
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v.number);
            if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
                return "bad number";
            v.isDword = true;
        } else {
            v.text = value;
        }
        package.driverValues.push_back(std::move(v));
        return std::nullopt;
    }
    // ParseDriverPackage handles the three path sections itself, so from there only None arrives
    // here. Without a default label the compiler can point out a new Section left out of this
    // switch.
    case Section::DriverSubkeys:
    case Section::MachineKeys:
    case Section::SystemFolders:
    case Section::None: break;
    }
    return "line outside a section";
}

} // namespace

std::optional<DriverPackage> ParseDriverPackage(std::string_view text, PackageError *error)
{
    DriverPackage package;
    Section section = Section::None;
    // The caller may pass no error; the result is empty either way, so fields already filled in
    // are dropped with the package.
    const auto fail = [error](int line, std::string reason) -> std::optional<DriverPackage> {
        if (error != nullptr)
            *error = {line, std::move(reason)};
        return std::nullopt;
    };
    int number = 0;
    while (!text.empty()) {
        ++number;
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view raw = text.substr(0, end);
        // remove_prefix must not go past the end: a last line "ab" without '\n' has end 2 and size
        // 2, so 2 bytes are removed, not 3.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (raw.size() > LongestLine)
            return fail(number, "line too long");
        const std::string_view line = Trimmed(raw);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            // A lone "[" fails here because its last character is '[', so the size is at least 2
            // below and size - 2 cannot wrap.
            if (line.back() != ']')
                return fail(number, "bad section");
            const auto named = SectionNamed(line.substr(1, line.size() - 2));
            if (!named)
                return fail(number, "unknown section");
            section = *named;
            continue;
        }
        // The whole line is the path, so this comes before the search for '=', which a key name
        // may contain.
        if (section == Section::DriverSubkeys || section == Section::MachineKeys) {
            if (!SafeKeyPath(line))
                return fail(number, "bad key path");
            (section == Section::DriverSubkeys ? package.driverSubkeys : package.machineKeys).emplace_back(line);
            continue;
        }
        if (section == Section::SystemFolders) {
            if (!SafeFolderPath(line))
                return fail(number, "bad folder path");
            package.systemFolders.emplace_back(line);
            continue;
        }
        // Only the first '=' splits the line; later ones belong to the value.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return fail(number, "line without '='");
        if (const auto reason = Take(package, section, Trimmed(line.substr(0, equals)),
                                     Trimmed(line.substr(equals + 1))))
            return fail(number, *reason);
    }
    const GUID none{};
    if (package.className.empty() || std::memcmp(&package.classGuid, &none, sizeof none) == 0)
        return fail(0, "no class");
    if (package.hardwareIds.empty() || package.description.empty())
        return fail(0, "no device");
    return package;
}

} // namespace devices
