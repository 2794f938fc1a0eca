/*
 * Carries the ANSI registry calls over to the store of the current machine. A handle stands for a
 * path and the access it was opened with, not for an object in the store, so each call on a handle
 * but RegCloseKey goes through CheckedKey, which tests the path and the access anew. Names and
 * string data are turned from the ANSI code page into the store's UTF-8 and UTF-16LE on the way
 * in, and back on the way out. The table of handles is shared and locked; calls to the store are
 * made outside that lock.
 */
#include "platform/win32/registry.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/codepage.h"
#include "platform/kernel/machine.h"
#include "platform/registry/store.h"
#include "platform/registry/value.h"

namespace win32 {

namespace {

struct OpenKey {
    std::string path; // the store's path
    REGSAM access;
};

struct Keys {
    std::mutex mutex;
    std::map<HKEY, OpenKey> open;
    // Handle values count up from here; none is an address or predefined.
    uintptr_t next = 0x3004;
};

Keys &keys()
{
    static Keys k;
    return k;
}

// Null without a current machine. CheckedKey turns that into an error, so code that runs after its
// success uses the result without a check.
registry::Store *CurrentStore()
{
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    return machine != nullptr ? &machine->Registry() : nullptr;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

std::string Utf8FromAnsi(std::string_view ansi)
{
    return core::FromAnsi(QByteArray(ansi.data(), static_cast<qsizetype>(ansi.size()))).toUtf8().toStdString();
}

std::string AnsiFromUtf8(const std::string &utf8)
{
    return core::ToAnsi(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))).toStdString();
}

// A string type's ANSI bytes as the store keeps them (UTF-16LE, unit for
// byte), and back; other types keep their bytes.
std::vector<uint8_t> StoredData(DWORD type, const BYTE *data, DWORD size)
{
    if (!IsStringType(type))
        return std::vector<uint8_t>(data, data + size);
    const QString text = core::FromAnsi(QByteArray(reinterpret_cast<const char *>(data), size));
    // Two bytes for each unit: "ab" with its terminator comes in as 3 bytes and is stored as 6.
    // The length is explicit, so the zeros inside a REG_MULTI_SZ do not end the text.
    std::vector<uint8_t> out(static_cast<size_t>(text.size()) * 2);
    std::memcpy(out.data(), text.utf16(), out.size());
    return out;
}

std::vector<uint8_t> CallerData(const registry::Value &value)
{
    // An odd number of bytes cannot be whole UTF-16 units, so such data goes out as it is.
    if (!IsStringType(value.type) || value.data.size() % 2 != 0)
        return value.data;
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(value.data.data()),
                                            static_cast<qsizetype>(value.data.size() / 2));
    const QByteArray ansi = core::ToAnsi(text);
    return std::vector<uint8_t>(ansi.begin(), ansi.end());
}

// Gives a copy, so the caller can go on with it after the lock is released, even if another thread
// closes the handle. The two predefined keys have full access and are not in the table; other
// values, HKEY_DYN_DATA among them, must be found there.
std::optional<OpenKey> Resolve(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return OpenKey{std::string(registry::MachineRoot), KEY_ALL_ACCESS};
    if (key == HKEY_USERS)
        return OpenKey{std::string(registry::UserRoot), KEY_ALL_ACCESS};
    Keys &k = keys();
    const std::lock_guard lock(k.mutex);
    const auto it = k.open.find(key);
    if (it == k.open.end())
        return std::nullopt;
    return it->second;
}

// The key of a handle, checked for the access a call needs.
LONG CheckedKey(HKEY key, REGSAM needs, OpenKey &out)
{
    const auto open = Resolve(key);
    if (!open)
        return ERROR_INVALID_HANDLE;
    registry::Store *s = CurrentStore();
    if (s == nullptr)
        return ERROR_FILE_NOT_FOUND;
    // The handle holds a path, so it can outlive the key. If a key is made again at that path, the
    // handle works again.
    if (!s->KeyExists(open->path))
        return ERROR_KEY_DELETED;
    // Each needed bit must be there: KEY_WRITE (0x20006) lacks 0x0008, so a handle opened with it
    // alone cannot enumerate sub-keys. A need of 0 is met by any access.
    if ((open->access & needs) != needs)
        return ERROR_ACCESS_DENIED;
    out = *open;
    return ERROR_SUCCESS;
}

// The store path of a sub-key below a key: trailing backslashes dropped; a
// leading one, or an empty name inside, is a bad path.
std::optional<std::string> KeyBelow(const std::string &path, LPCSTR subKey)
{
    std::string_view rest = subKey != nullptr ? subKey : "";
    while (!rest.empty() && rest.back() == '\\')
        rest.remove_suffix(1);
    if (rest.empty())
        return path;
    const std::string full = path + "\\" + Utf8FromAnsi(rest);
    if (!registry::SplitPath(full))
        return std::nullopt;
    return full;
}

// Each open gets a handle of its own, also for a path already open, and each needs its own
// RegCloseKey. Values go up by 4 and are not given out again after a close.
HKEY NewHandle(std::string path, REGSAM access)
{
    Keys &k = keys();
    const std::lock_guard lock(k.mutex);
    const HKEY handle = reinterpret_cast<HKEY>(k.next);
    k.next += 4;
    k.open[handle] = OpenKey{std::move(path), access};
    return handle;
}

LONG Open(HKEY key, LPCSTR subKey, REGSAM access, bool create, PHKEY result, LPDWORD disposition)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey parent;
    // The parent needs no access right here; the access asked for is kept with the new handle and
    // tested by later calls.
    if (const LONG error = CheckedKey(key, 0, parent); error != ERROR_SUCCESS)
        return error;
    const auto path = KeyBelow(parent.path, subKey);
    if (!path)
        return ERROR_BAD_PATHNAME;
    registry::Store &s = *CurrentStore();
    // Looked up before creating, as afterwards a new key could not be told from an old one for the
    // disposition.
    const bool existed = s.KeyExists(*path);
    if (!existed && !create)
        return ERROR_FILE_NOT_FOUND;
    if (!existed && s.CreateKey(*path) == registry::Status::Invalid)
        return ERROR_BAD_PATHNAME;
    if (disposition != nullptr)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(*path, access);
    return ERROR_SUCCESS;
}

LONG StatusError(registry::Status status)
{
    switch (status) {
    case registry::Status::Ok: return ERROR_SUCCESS;
    case registry::Status::NotFound: return ERROR_FILE_NOT_FOUND;
    case registry::Status::Invalid: return ERROR_INVALID_PARAMETER;
    case registry::Status::Io: return ERROR_WRITE_FAULT;
    }
    return ERROR_INVALID_PARAMETER;
}

// Copies a name into a caller's buffer of size characters, as the
// enumerations do.
LONG CopyName(const std::string &ansi, LPSTR name, LPDWORD nameSize)
{
    if (name == nullptr || nameSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    // The terminator must fit too, but is not counted in the result: "Run" needs 4 and gives back
    // 3. On failure neither the buffer nor the size changes, unlike in HandOut.
    if (ansi.size() + 1 > *nameSize)
        return ERROR_MORE_DATA;
    std::memcpy(name, ansi.c_str(), ansi.size() + 1);
    *nameSize = static_cast<DWORD>(ansi.size());
    return ERROR_SUCCESS;
}

// Hands a value's type, size and data to a caller as the query calls do.
LONG HandOut(const registry::Value &value, LPDWORD type, LPBYTE data, LPDWORD size)
{
    const std::vector<uint8_t> bytes = CallerData(value);
    if (type != nullptr)
        *type = value.type;
    if (data != nullptr && size == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (size == nullptr)
        return ERROR_SUCCESS;
    // Saved before it is overwritten with the size needed. With 4 bytes of room for 6 of data, the
    // caller gets 6 and ERROR_MORE_DATA. Sizes are of the ANSI bytes, not of the stored ones.
    const DWORD room = *size;
    *size = static_cast<DWORD>(bytes.size());
    if (data == nullptr)
        return ERROR_SUCCESS;
    if (room < bytes.size())
        return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    return Open(key, subKey, access, false, result, nullptr);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, LPVOID, PHKEY result,
                     LPDWORD disposition)
{
    return Open(key, subKey, access, true, result, disposition);
}

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result)
{
    return Open(key, subKey, KEY_ALL_ACCESS, false, result, nullptr);
}

LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result)
{
    return Open(key, subKey, KEY_ALL_ACCESS, true, result, nullptr);
}

LONG RegCloseKey(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_USERS)
        return ERROR_SUCCESS;
    // CheckedKey is not asked, so a handle can be closed after its key was deleted or the machine
    // is gone. A second close gives ERROR_INVALID_HANDLE.
    Keys &k = keys();
    const std::lock_guard lock(k.mutex);
    return k.open.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    OpenKey open;
    if (const LONG error = CheckedKey(key, KEY_QUERY_VALUE, open); error != ERROR_SUCCESS)
        return error;
    const auto value = CurrentStore()->value(open.path, Utf8FromAnsi(name != nullptr ? name : ""));
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    return HandOut(*value, type, data, size);
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE *data, DWORD size)
{
    OpenKey open;
    if (const LONG error = CheckedKey(key, KEY_SET_VALUE, open); error != ERROR_SUCCESS)
        return error;
    // Null with size 0 is allowed and stores a value without data.
    if (data == nullptr && size != 0)
        return ERROR_INVALID_PARAMETER;
    if (size > registry::MaxValueData)
        return ERROR_INVALID_PARAMETER;
    registry::Value value;
    value.type = type;
    value.data = StoredData(type, data, size);
    return StatusError(
        CurrentStore()->SetValue(open.path, Utf8FromAnsi(name != nullptr ? name : ""), std::move(value)));
}

LONG RegDeleteValueA(HKEY key, LPCSTR name)
{
    OpenKey open;
    if (const LONG error = CheckedKey(key, KEY_SET_VALUE, open); error != ERROR_SUCCESS)
        return error;
    return StatusError(CurrentStore()->DeleteValue(open.path, Utf8FromAnsi(name != nullptr ? name : "")));
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    OpenKey open;
    if (const LONG error = CheckedKey(key, 0, open); error != ERROR_SUCCESS)
        return error;
    // KeyBelow would take an empty name as the key itself.
    if (subKey == nullptr || *subKey == '\0')
        return ERROR_BAD_PATHNAME;
    const auto path = KeyBelow(open.path, subKey);
    if (!path)
        return ERROR_BAD_PATHNAME;
    registry::Store &s = *CurrentStore();
    if (!s.KeyExists(*path))
        return ERROR_FILE_NOT_FOUND;
    if (!s.Subkeys(*path).empty())
        return ERROR_ACCESS_DENIED;
    // Handles open on the deleted key stay in the table and get ERROR_KEY_DELETED while no key
    // exists at that path.
    return StatusError(s.DeleteKey(*path));
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR keyClass, LPDWORD classSize,
                   FILETIME *lastWrite)
{
    OpenKey open;
    if (const LONG error = CheckedKey(key, KEY_ENUMERATE_SUB_KEYS, open); error != ERROR_SUCCESS)
        return error;
    // The list is read anew at each call, so an index holds only while the keys stay the same:
    // after the sub-key at 0 is deleted, the one at 1 is found at 0.
    const std::vector<std::string> names = CurrentStore()->Subkeys(open.path);
    if (index >= names.size())
        return ERROR_NO_MORE_ITEMS;
    if (keyClass != nullptr && classSize != nullptr && *classSize > 0)
        *keyClass = '\0';
    if (classSize != nullptr)
        *classSize = 0;
    if (lastWrite != nullptr)
        *lastWrite = FILETIME{0, 0};
    return CopyName(AnsiFromUtf8(names[index]), name, nameSize);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize)
{
    OpenKey open;
    if (const LONG error = CheckedKey(key, KEY_QUERY_VALUE, open); error != ERROR_SUCCESS)
        return error;
    const std::vector<std::string> names = CurrentStore()->ValueNames(open.path);
    if (index >= names.size())
        return ERROR_NO_MORE_ITEMS;
    // The name goes first; if it does not fit, type and data are left alone. If just the data does
    // not fit, the name size has already become the length, so a caller must set it again before
    // it retries.
    if (const LONG error = CopyName(AnsiFromUtf8(names[index]), name, nameSize); error != ERROR_SUCCESS)
        return error;
    // Looked up by the store's own name, as a character outside the ANSI code page would not
    // survive the way there and back.
    const auto value = CurrentStore()->value(open.path, names[index]);
    if (!value)
        return ERROR_NO_MORE_ITEMS;
    return HandOut(*value, type, data, dataSize);
}

size_t RegistryLedger::OpenKeys()
{
    Keys &k = keys();
    const std::lock_guard lock(k.mutex);
    // Counts handles, not distinct keys: one key opened twice counts 2. The predefined keys do not
    // count.
    return k.open.size();
}

} // namespace win32
