// The kernel's registry routines over the machine's store.

#include "platform/kernel/registry_api.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/kernel/kregistry.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/status.h"
#include "platform/kernel/system_files.h"
#include "platform/registry/views.h"

namespace kernel {

namespace {

// Answers the kernel's registry calls from the machine's registry store. Opening or creating a key
// turns the object attributes into a store path and files that path in a table under a new handle;
// the value calls turn the handle back into its path and ask the store by path. A handle therefore
// holds a name, not the key itself. One lock guards the table and is not held during calls to the
// store. RtlQueryRegistryValues uses no handle and resolves its absolute path on each call.
constexpr ULONG KeyTag = PoolTag("Key ");

std::mutex handlesLock;
// Built on first use, so it does not depend on the start-up order of other statics. Callers hold
// handlesLock for as long as they use the reference.
std::map<HANDLE, std::string> &Handles()
{
    static std::map<HANDLE, std::string> table;
    return table;
}

std::string Text(PCUNICODE_STRING s)
{
    if (s == nullptr || s->Buffer == nullptr)
        return {};
    // Length counts bytes, not characters: 8 bytes are 4 UTF-16 units. No terminator is needed,
    // and a null string gives an empty name.
    return registry::ToUtf8(std::u16string_view(s->Buffer, s->Length / sizeof(WCHAR)));
}

// The store path an open request names: a kernel path, or one relative to
// an open key.
std::optional<std::string> RequestedPath(POBJECT_ATTRIBUTES attributes)
{
    if (attributes == nullptr || attributes->ObjectName == nullptr)
        return std::nullopt;
    if (attributes->RootDirectory != nullptr) {
        // The root must be an open key handle. The table already holds a store path, so only names
        // without a root go through KernelView.
        auto root = KeyHandlePath(attributes->RootDirectory);
        if (!root)
            return std::nullopt;
        const std::string name = Text(attributes->ObjectName);
        // An empty name opens the root key again; joining it would leave a trailing backslash.
        return name.empty() ? *root : *root + '\\' + name;
    }
    const auto &name = *attributes->ObjectName;
    return registry::KernelView::StorePath(std::u16string_view(name.Buffer, name.Length / sizeof(WCHAR)));
}

NTSTATUS StatusOf(registry::Status s)
{
    switch (s) {
    case registry::Status::Ok: return STATUS_SUCCESS;
    case registry::Status::NotFound: return STATUS_OBJECT_NAME_NOT_FOUND;
    case registry::Status::Invalid: return STATUS_INVALID_PARAMETER;
    case registry::Status::Io: break;
    }
    return STATUS_UNSUCCESSFUL;
}

// A direct string entry: into the caller's buffer, or one allocated for it.
NTSTATUS StoreString(const registry::Value &value, PUNICODE_STRING destination)
{
    const auto string = value.AsString();
    if (!string || value.data.size() < sizeof(WCHAR))
        return STATUS_OBJECT_TYPE_MISMATCH;
    const size_t bytes = string->size() * sizeof(WCHAR);
    // The lengths of a UNICODE_STRING are 16 bits wide. 32766 characters need 65534 bytes with the
    // terminator and fit; 32767 need 65536 and are refused.
    if (bytes + sizeof(WCHAR) > 0xFFFF)
        return STATUS_BUFFER_TOO_SMALL;
    // A null Buffer asks for an allocation, which then belongs to the caller. A buffer that is
    // supplied but too small is left as it was.
    if (destination->Buffer == nullptr) {
        destination->Buffer = static_cast<PWSTR>(
            ExAllocatePoolWithTag(PagedPool, bytes + sizeof(WCHAR), PoolTag("Rtl ")));
        if (destination->Buffer == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        destination->MaximumLength = static_cast<USHORT>(bytes + sizeof(WCHAR));
    } else if (bytes + sizeof(WCHAR) > destination->MaximumLength) {
        return STATUS_BUFFER_TOO_SMALL;
    }
    std::memcpy(destination->Buffer, string->data(), bytes);
    destination->Buffer[string->size()] = 0;
    // Length leaves out the terminator, though room for it is required: "abc" needs 8 bytes and
    // reports 6.
    destination->Length = static_cast<USHORT>(bytes);
    return STATUS_SUCCESS;
}

NTSTATUS QueryEntry(const std::string &path, const RTL_QUERY_REGISTRY_TABLE &entry)
{
    // Only direct entries are served, those that store into EntryContext; an entry relying on a
    // callback alone is refused.
    if (!(entry.Flags & RTL_QUERY_REGISTRY_DIRECT) || entry.EntryContext == nullptr)
        return STATUS_INVALID_PARAMETER;
    std::u16string name;
    for (PCWSTR c = entry.Name; c != nullptr && *c != 0; ++c)
        name.push_back(*c);
    auto value = Machine::Current().Registry().value(path, registry::ToUtf8(name));
    // For a missing value, the required flag wins over a default. With neither, the entry succeeds
    // and its destination is not written.
    if (!value) {
        if (entry.Flags & RTL_QUERY_REGISTRY_REQUIRED)
            return STATUS_OBJECT_NAME_NOT_FOUND;
        // The low 24 bits hold the default's type and the top byte the type to check for, so a
        // type check alone still counts as having no default.
        if ((entry.DefaultType & 0xFFFFFF) == REG_NONE)
            return STATUS_SUCCESS;
        const auto *data = static_cast<const uint8_t *>(entry.DefaultData);
        // The default becomes an ordinary value, so it passes the same type check and conversion
        // as a stored one.
        value = registry::Value{entry.DefaultType & 0xFFFFFF, {data, data + entry.DefaultLength}};
    }
    if ((entry.Flags & RTL_QUERY_REGISTRY_TYPECHECK) &&
        value->type != entry.DefaultType >> RTL_QUERY_REGISTRY_TYPECHECK_SHIFT)
        return STATUS_OBJECT_TYPE_MISMATCH;
    switch (value->type) {
    case REG_SZ:
    case REG_EXPAND_SZ: return StoreString(*value, static_cast<PUNICODE_STRING>(entry.EntryContext));
    case REG_DWORD:
        // Data that does not read as a number falls through to the type mismatch below.
        if (const auto number = value->AsDword()) {
            *static_cast<PULONG>(entry.EntryContext) = *number;
            return STATUS_SUCCESS;
        }
        break;
    default: break;
    }
    return STATUS_OBJECT_TYPE_MISMATCH;
}

} // namespace

NTSTATUS OpenKeyHandle(const std::string &storePath, PHANDLE key)
{
    // The one-byte block is never read or written; its address serves as a handle that is unique
    // while the block is allocated.
    HANDLE handle = ExAllocatePoolWithTag(PagedPool, 1, KeyTag);
    if (handle == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    const std::lock_guard lock(handlesLock);
    Handles()[handle] = storePath;
    *key = handle;
    return STATUS_SUCCESS;
}

std::optional<std::string> KeyHandlePath(HANDLE key)
{
    const std::lock_guard lock(handlesLock);
    const auto it = Handles().find(key);
    if (it == Handles().end())
        return std::nullopt;
    // Returns a copy, which stays valid if another thread closes the handle after the lock is
    // released.
    return it->second;
}

} // namespace kernel

using kernel::Machine;

NTSTATUS ZwOpenKey(PHANDLE key, ACCESS_MASK, POBJECT_ATTRIBUTES attributes)
{
    const auto path = kernel::RequestedPath(attributes);
    if (!path)
        return STATUS_OBJECT_NAME_INVALID;
    // Opening never creates: a well-formed path to a missing key gets a different status from a
    // path that cannot be resolved.
    if (!Machine::Current().Registry().KeyExists(*path))
        return STATUS_OBJECT_NAME_NOT_FOUND;
    return kernel::OpenKeyHandle(*path, key);
}

NTSTATUS ZwCreateKey(PHANDLE key, ACCESS_MASK, POBJECT_ATTRIBUTES attributes, ULONG, PUNICODE_STRING, ULONG,
                     PULONG disposition)
{
    constexpr ULONG createdNew = 1;
    constexpr ULONG openedExisting = 2;
    const auto path = kernel::RequestedPath(attributes);
    if (!path)
        return STATUS_OBJECT_NAME_INVALID;
    registry::Store &store = Machine::Current().Registry();
    // Must be asked before CreateKey, after which the key exists in either case and the
    // disposition could not be told.
    const bool existed = store.KeyExists(*path);
    // Here an invalid argument can only be the path, so it is reported as a bad name and not as
    // StatusOf would.
    if (const auto s = store.CreateKey(*path); s != registry::Status::Ok)
        return s == registry::Status::Invalid ? STATUS_OBJECT_NAME_INVALID : kernel::StatusOf(s);
    if (disposition != nullptr)
        *disposition = existed ? openedExisting : createdNew;
    return kernel::OpenKeyHandle(*path, key);
}

NTSTATUS ZwClose(HANDLE handle)
{
    // Files and keys share this call. The file table is tried first, and only a handle it does not
    // know is looked up as a key.
    if (Machine::Current().Files().Close(handle))
        return STATUS_SUCCESS;
    {
        const std::lock_guard lock(kernel::handlesLock);
        // The entry goes before the block is freed: once freed, the address may be handed out for
        // a new key, whose entry would then be erased. Closing a key twice finds no entry and
        // frees nothing.
        if (kernel::Handles().erase(handle) == 0)
            return STATUS_INVALID_HANDLE;
    }
    ExFreePoolWithTag(handle, kernel::KeyTag);
    return STATUS_SUCCESS;
}

NTSTATUS ZwQueryValueKey(HANDLE key, PUNICODE_STRING valueName, KEY_VALUE_INFORMATION_CLASS infoClass,
                         PVOID information, ULONG length, PULONG resultLength)
{
    if (infoClass != KeyValuePartialInformation)
        return STATUS_INVALID_PARAMETER;
    const auto path = kernel::KeyHandlePath(key);
    if (!path)
        return STATUS_INVALID_HANDLE;
    const auto value = Machine::Current().Registry().value(*path, kernel::Text(valueName));
    if (!value)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    constexpr ULONG header = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);
    const ULONG needed = header + static_cast<ULONG>(value->data.size());
    *resultLength = needed;
    // The needed size is already stored, so the caller can retry. For a 4-byte value with a
    // 12-byte header, 16 is reported: a length of 10 writes no information, 12 to 15 fill the
    // header only, and 16 gets everything.
    if (length < header)
        return STATUS_BUFFER_TOO_SMALL;
    auto *info = static_cast<PKEY_VALUE_PARTIAL_INFORMATION>(information);
    info->TitleIndex = 0;
    info->Type = value->type;
    info->DataLength = static_cast<ULONG>(value->data.size());
    if (length < needed)
        return STATUS_BUFFER_OVERFLOW;
    if (!value->data.empty())
        std::memcpy(info->Data, value->data.data(), value->data.size());
    return STATUS_SUCCESS;
}

NTSTATUS ZwSetValueKey(HANDLE key, PUNICODE_STRING valueName, ULONG, ULONG type, PVOID data, ULONG dataSize)
{
    const auto path = kernel::KeyHandlePath(key);
    if (!path)
        return STATUS_INVALID_HANDLE;
    const auto *bytes = static_cast<const uint8_t *>(data);
    // With a size of zero the data pointer is not used and may be null. Otherwise the bytes are
    // copied before the store is called.
    registry::Value value{type, dataSize > 0 ? std::vector<uint8_t>(bytes, bytes + dataSize) : std::vector<uint8_t>{}};
    return kernel::StatusOf(Machine::Current().Registry().SetValue(*path, kernel::Text(valueName), std::move(value)));
}

NTSTATUS RtlQueryRegistryValues(ULONG relativeTo, PCWSTR path, PRTL_QUERY_REGISTRY_TABLE table, PVOID, PVOID)
{
    if (relativeTo != RTL_REGISTRY_ABSOLUTE || path == nullptr || table == nullptr)
        return STATUS_INVALID_PARAMETER;
    std::u16string kernelPath;
    for (PCWSTR c = path; *c != 0; ++c)
        kernelPath.push_back(*c);
    const auto storePath = registry::KernelView::StorePath(kernelPath);
    if (!storePath)
        return STATUS_OBJECT_NAME_INVALID;
    if (!Machine::Current().Registry().KeyExists(*storePath))
        return STATUS_OBJECT_NAME_NOT_FOUND;
    // The table ends at an entry with neither routine nor name. Direct entries may have no
    // routine, so their name is what keeps the loop going.
    for (PRTL_QUERY_REGISTRY_TABLE entry = table; entry->QueryRoutine != nullptr || entry->Name != nullptr; ++entry) {
        // The first failure ends the query; results stored for earlier entries stay in place.
        if (const NTSTATUS status = kernel::QueryEntry(*storePath, *entry); !NT_SUCCESS(status))
            return status;
    }
    return STATUS_SUCCESS;
}
