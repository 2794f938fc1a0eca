/*
 * Judges names and parses numbers character by character with ASCII ranges, so the outcome does
 * not depend on the locale. A name is accepted whole or refused, never repaired, while a number is
 * clamped. CameraFolders applies IsShortFileName to each part of a path, and ExtensionOfKind
 * supplies the extension that IsShortFileName compares. The functions share no state and can be
 * called in any order.
 */
#include "camera/twain/names.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "camera/twain/storage_calls.h"

namespace twain {
namespace {

// The platform's path limit, terminator included.
constexpr size_t MaxPath = 260;

bool ShortNameCharacter(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminator of its list, so a zero character has to be excluded
    // separately.
    return std::strchr("_-$~!#%&'(){}^@`", c) != nullptr && c != '\0';
}

// Only the first text is folded to upper case, so the second must already be upper case: "jpg"
// matches "JPG", but nothing matches "jpg". The first need not be terminated, hence the length.
bool SameText(const char *a, size_t length, const char *b)
{
    if (std::strlen(b) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 32) : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

std::string TwoDigits(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

} // namespace

int ProfileNumber(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping after each digit keeps the sum from overflowing however long the text is. The
        // limit is one above INT_MAX because its negative is INT_MIN: "-9999999999" gives INT_MIN
        // and "9999999999" gives INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

uint32_t FourCcValue(const std::string &text)
{
    uint32_t value = 0;
    // Going through unsigned char stops bytes from 0x80 up being sign-extended into the higher
    // bytes. "MJPG" gives 0x47504A4D.
    for (size_t i = 0; i < 4 && i < text.size(); ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return value;
}

bool IsPlainFileName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    // Refuses two dots anywhere, so "a..b" fails as well.
    return name.find("..") == std::string::npos;
}

bool IsShortFileName(const char *name, size_t size, const char *extension)
{
    const size_t length = strnlen(name, size);
    // No terminator within the field means the name is not a complete string.
    if (length == size)
        return false;
    // The split is at the first dot; a second one falls into the extension and fails the character
    // test, so "A.B.C" is refused.
    const char *dot = static_cast<const char *>(std::memchr(name, '.', length));
    if (!dot && extension)
        return false;
    const char *end = dot ? dot : name + length;
    if (end == name || end - name > 8)
        return false;
    for (const char *c = name; c < end; ++c) {
        if (!ShortNameCharacter(*c))
            return false;
    }
    const size_t extensionLength = dot ? length - static_cast<size_t>(dot - name) - 1 : 0;
    for (size_t i = 0; i < extensionLength; ++i) {
        if (!ShortNameCharacter(dot[1 + i]))
            return false;
    }
    // With an extension given, the earlier test has already ensured that dot is not null.
    return extension ? SameText(dot + 1, extensionLength, extension) : extensionLength <= 3;
}

const char *ExtensionOfKind(int kind)
{
    switch (kind) {
    case KindClip: return "AVI";
    case 18:
    case 19:
    case 20: return "JPG";
    case KindRaw: return "RAW";
    case KindAudio: return "WAV";
    default: return nullptr;
    }
}

bool CameraFolders(const char *cameraPath, size_t size, std::vector<std::string> &folders)
{
    const std::string path(cameraPath, strnlen(cameraPath, size));
    size_t at = path.find(":\\");
    if (at == std::string::npos)
        return false;
    at += 2;
    while (at < path.size()) {
        const size_t end = path.find('\\', at);
        const std::string part = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!part.empty()) {
            // The added dot gives the part an empty extension to match "": "QD120" is tested as
            // "QD120.". The size test comes first, so the text with its terminator takes at most
            // 10 of the 16 bytes.
            const bool plain = part.size() <= 8 && part.find('.') == std::string::npos &&
                               IsShortFileName((part + ".").c_str(), 16, "");
            if (!plain)
                return false;
            // Parts are added as they pass, so after a false result the list may hold the folders
            // before the bad one. Empty parts, as from a closing backslash, are skipped.
            folders.push_back(part);
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return true;
}

std::string SaveAllStamp(int month, int day, int year, int hour, int minute, int second)
{
    return TwoDigits(month) + TwoDigits(day) + std::to_string(year) + "_" + TwoDigits(hour) + TwoDigits(minute) +
           TwoDigits(second);
}

std::string SaveAllRoot(const std::string &folder, const std::string &stamp)
{
    const bool driveRoot = folder.size() == 3 && folder[2] == '\\';
    const bool endsWithSeparator = !folder.empty() && folder.back() == '\\';
    const std::string root = folder + (driveRoot || endsWithSeparator ? "" : "\\") + stamp + "\\";
    // Strictly less leaves room for the terminator: 259 characters pass and 260 give an empty
    // string.
    return root.size() < MaxPath ? root : std::string();
}

} // namespace twain
