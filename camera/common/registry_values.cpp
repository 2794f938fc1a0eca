/*
 * Reads and writes values below HKEY_LOCAL_MACHINE, with one routine for each platform family and
 * a front routine that picks between them through IsWindowsNT on each call. Each family routine
 * checks its arguments first, then opens or creates the key in a Key object, which closes it on
 * every way out. Reads fetch the whole value into memory before anything is copied to the caller,
 * so an oversized value never reaches the caller's buffer. The families differ in their result
 * codes, so callers of the front routines must allow for both.
 */
#include "camera/common/registry_values.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/win32/registry.h"
#include "platform/win32/version.h"

namespace rvcam::common {

namespace {

using namespace win32;

// For numbers this is also what a missing value gives, and what a stored 0xFFFFFFFF reads as, so a
// caller cannot tell these apart.
constexpr int Refused = -1;

bool AcceptableName(const char *text, bool printable)
{
    if (text == nullptr)
        return false;
    // Looks at no more than 256 characters: enough to see that a text is too long without running
    // through all of it.
    const std::string_view view(text, strnlen(text, MaxRegistryName + 1));
    if (view.size() > static_cast<size_t>(MaxRegistryName))
        return false;
    for (const char c : view) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
        // refused as control characters.
        if (printable && static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

bool Acceptable(const char *subKey, const char *name)
{
    return AcceptableName(subKey, false) && AcceptableName(name, true);
}

// A key closed at the end of the scope.
class Key {
public:
    ~Key()
    {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    HKEY *Out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The whole value, asked for its size first; nothing when missing.
std::optional<std::vector<BYTE>> ReadValue(HKEY key, const char *name, DWORD &type)
{
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<BYTE> data(size);
    // If the value has grown since its size was asked, this call fails and the value counts as
    // missing.
    if (RegQueryValueExA(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The second call may report fewer bytes than the first, so the vector is cut to what was
    // really delivered.
    data.resize(size);
    return data;
}

int FirstFourBytes(HKEY key, const char *name)
{
    DWORD type = 0;
    const auto data = ReadValue(key, name, type);
    if (!data || data->size() < 4)
        return -1;
    int32_t number;
    // Copied rather than cast, as the byte buffer promises no alignment for an integer. The bytes
    // 1, 0, 0, 0, 9, 9 give 1; the rest is ignored.
    std::memcpy(&number, data->data(), sizeof(number));
    return number;
}

// Copies a value into a buffer of room bytes with a terminator; false when
// it does not fit (a terminator it brings counts as its own).
bool CopyTerminated(const std::vector<BYTE> &data, char *buffer, size_t room)
{
    size_t length = data.size();
    // Drops every zero byte at the end, so a value stored with or without a terminator gives the
    // same text. 127 characters need 128 bytes and just fit the NT buffer; 128 do not.
    while (length > 0 && data[length - 1] == 0)
        --length;
    if (length + 1 > room)
        return false;
    std::memcpy(buffer, data.data(), length);
    buffer[length] = '\0';
    return true;
}

int WriteString(HKEY key, const char *name, const char *text, bool countTerminator)
{
    // "Halo" is written as 5 bytes with the terminator counted and as 4 without.
    const DWORD size = static_cast<DWORD>(std::strlen(text) + (countTerminator ? 1 : 0));
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text), size) == ERROR_SUCCESS ? 1 : 0;
}

} // namespace

int IsWindowsNT(int *build)
{
    const DWORD version = GetVersion();
    int number;
    int nt;
    // A clear top bit marks the NT family. Build 2600 of version 5.1 sits in the upper 16 bits and
    // comes out of the shift by 16.
    if ((version & 0x80000000) == 0) {
        number = static_cast<int>(version >> 16);
        nt = 1;
    } else {
        // The low byte is the major version. Version 4.10 therefore gives build 0, while 3.10
        // gives its build bits without the family bit.
        number = (version & 0xFF) > 3 ? 0 : static_cast<int>((version >> 16) & 0x7FFF);
        nt = 0;
    }
    if (build != nullptr)
        *build = number;
    return nt;
}

int ReadHklmDwordWin9x(const char *subKey, const char *name)
{
    if (!Acceptable(subKey, name))
        return Refused;
    Key key;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, subKey, key.Out()) != ERROR_SUCCESS)
        return -1;
    return FirstFourBytes(key.get(), name);
}

int ReadHklmDwordNT(const char *subKey, const char *name)
{
    if (!Acceptable(subKey, name))
        return Refused;
    Key key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return -1;
    return FirstFourBytes(key.get(), name);
}

int ReadHklmDword(const char *subKey, const char *name)
{
    return IsWindowsNT(nullptr) ? ReadHklmDwordNT(subKey, name) : ReadHklmDwordWin9x(subKey, name);
}

int ReadHklmStringWin9x(const char *subKey, const char *name, char *buffer)
{
    if (!Acceptable(subKey, name) || buffer == nullptr)
        return Refused;
    Key key;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, subKey, key.Out()) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0;
    const auto data = ReadValue(key.get(), name, type);
    if (!data)
        return 0;
    return CopyTerminated(*data, buffer, Win9xStringBuffer) ? 1 : Refused;
}

int ReadHklmStringNT(const char *subKey, const char *name, char *buffer)
{
    if (!Acceptable(subKey, name) || buffer == nullptr)
        return Refused;
    Key key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return -1;
    DWORD type = 0;
    const auto data = ReadValue(key.get(), name, type);
    // Only REG_SZ is taken; an expandable string or a number is answered like a missing value.
    if (!data || type != REG_SZ)
        return 0;
    return CopyTerminated(*data, buffer, NtStringBuffer) ? 1 : 0;
}

// The family is known only at run time, so give a buffer of Win9xStringBuffer bytes, which is
// enough for either form.
int ReadHklmString(const char *subKey, const char *name, char *buffer)
{
    return IsWindowsNT(nullptr) ? ReadHklmStringNT(subKey, name, buffer) : ReadHklmStringWin9x(subKey, name, buffer);
}

int WriteHklmStringWin9x(const char *subKey, const char *name, const char *text)
{
    if (!Acceptable(subKey, name) || text == nullptr)
        return Refused;
    Key key;
    // Opens the key if it exists and makes it otherwise, so writing to a new sub-key needs no
    // preparation.
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, subKey, key.Out()) != ERROR_SUCCESS)
        return 0;
    return WriteString(key.get(), name, text, false);
}

int WriteHklmStringNT(const char *subKey, const char *name, const char *text)
{
    if (!Acceptable(subKey, name) || text == nullptr)
        return Refused;
    Key key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                        key.Out(), nullptr) != ERROR_SUCCESS)
        return 0;
    return WriteString(key.get(), name, text, true);
}

// The result of the write is dropped here; a caller that must know whether it succeeded has to
// call one of the family forms.
void WriteHklmString(const char *subKey, const char *name, const char *text)
{
    if (IsWindowsNT(nullptr))
        WriteHklmStringNT(subKey, name, text);
    else
        WriteHklmStringWin9x(subKey, name, text);
}

} // namespace rvcam::common
