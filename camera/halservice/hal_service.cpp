// RvcamCd: a legacy service driver with one named device whose control
// functions open a key under the mapper's key, set a value there and close
// the key, for user-mode callers that may not write there themselves.
//
// The keys stay the driver's: a caller gets a token bound to the handle it
// opened the device with, so no other handle (of its own process or
// another) can use or close the key, and the handle's cleanup closes what
// it left open.

#include <cstring>

#include "camera/contracts/hal_request.h"
#include "platform/kernel/wdm.h"

namespace halservice {

namespace {

constexpr ULONG BufferTag = kernel::PoolTag("HalS");
constexpr ULONG DeviceType = 0x23;
constexpr char16_t deviceName[] = u"\\Device\\RVCAM_CDI";
constexpr char16_t linkName[] = u"\\DosDevices\\RVCAM_CDI";
constexpr char16_t mapperKey[] =
    u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm";

// Shared by all handles of the device, not a limit for each. When every slot is taken, an open
// returns KeyOut 0.
constexpr size_t MaximumKeys = 32;

// The slots are read and changed under keysLock once the device takes requests.
struct OpenKey {
    PFILE_OBJECT owner; // none: the slot is free
    HANDLE key;
    uint32_t token;
};

PDEVICE_OBJECT theDevice = nullptr;
FAST_MUTEX keysLock;
OpenKey keys[MaximumKeys];
uint32_t generation = 0;

// The text of a field up to its terminator; FALSE when there is none.
bool Terminated(const char *field, size_t size, ANSI_STRING &text)
{
    const void *end = std::memchr(field, 0, size);
    if (end == nullptr)
        return false;
    // No text is copied: the ANSI_STRING points into the field, so the request has to outlive it.
    RtlInitAnsiString(&text, field);
    return true;
}

// Changes only a to z; any other character has to match the mapper's path exactly.
WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c; }

// The mapper's key or a key below it.
bool UnderMapperKey(const UNICODE_STRING &path)
{
    // sizeof counts the terminator, hence the - 1. Length is in bytes and does not count one.
    const size_t prefix = sizeof(mapperKey) / sizeof(WCHAR) - 1;
    const size_t chars = path.Length / sizeof(WCHAR);
    if (chars < prefix)
        return false;
    for (size_t i = 0; i < prefix; ++i) {
        if (Upper(path.Buffer[i]) != Upper(mapperKey[i]))
            return false;
    }
    // The character after the prefix must be a separator, or a sibling such as "MsVideo.VfwWdmX"
    // would pass. The length is compared first so that nothing past the text is read.
    return chars == prefix || path.Buffer[prefix] == u'\\';
}

// The slot of a token the file holds; none for any other token.
OpenKey *find(PFILE_OBJECT file, uint32_t token)
{
    for (OpenKey &k : keys) {
        if (k.owner != nullptr && k.owner == file && k.token == token && token != 0)
            return &k;
    }
    return nullptr;
}

// The result is HalResultDone whether or not a key was opened; the caller learns it from KeyOut,
// which stays 0 on every path that opens none.
uint32_t OpenRegistryKey(PFILE_OBJECT file, HalServiceRequest &r)
{
    r.KeyOut = 0;
    ANSI_STRING ansi;
    if (!Terminated(r.Text, sizeof r.Text, ansi))
        return HalResultDone;
    UNICODE_STRING path;
    if (!NT_SUCCESS(RtlAnsiStringToUnicodeString(&path, &ansi, TRUE)))
        return HalResultDone;
    if (UnderMapperKey(path)) {
        OBJECT_ATTRIBUTES attributes;
        // A kernel handle is not in the calling process's handle table, so user mode cannot use
        // its value directly and has to go through the token.
        InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
        HANDLE key = nullptr;
        constexpr ACCESS_MASK keyCreateSubKey = 0x0004;
        // The key is opened with the driver's rights, not the caller's, so the path check above
        // has to come first. ZwOpenKey creates nothing: a path to a key that does not exist leaves
        // KeyOut at 0.
        if (NT_SUCCESS(ZwOpenKey(&key, KEY_SET_VALUE | keyCreateSubKey, &attributes))) {
            ExAcquireFastMutex(&keysLock);
            OpenKey *slot = nullptr;
            for (size_t i = 0; i < MaximumKeys && slot == nullptr; ++i) {
                if (keys[i].owner == nullptr)
                    slot = &keys[i];
            }
            if (slot != nullptr) {
                // The low byte of the token is the slot number from 1, the rest the count of
                // opens. The first open after loading gives 1 | 0x100 = 0x101; closed and opened
                // again, the same slot gives 0x201, so the old token no longer matches. The slot
                // number also keeps a token from being 0.
                ++generation;
                *slot = {file, key, static_cast<uint32_t>(slot - keys + 1) | (generation << 8)};
                r.KeyOut = slot->token;
            }
            ExReleaseFastMutex(&keysLock);
            // Without a slot nobody would hold this handle, and it would stay open.
            if (slot == nullptr)
                ZwClose(key);
        }
    }
    RtlFreeUnicodeString(&path);
    return HalResultDone;
}

// The data of a set value in the driver's buffer, as the value type wants
// it; FALSE, with nothing allocated, when it cannot be taken.
bool ValueData(const HalServiceRequest &r, ULONG &type, PVOID &data, ULONG &size)
{
    // Limiting the size first also bounds the allocation below and its extra byte for a
    // terminator.
    if (r.DataSize > HalMaximumData || (r.ValueType == REG_DWORD && r.DataSize < 4))
        return false;
    auto *copy = static_cast<char *>(ExAllocatePoolWithTag(PagedPool, r.DataSize + 1, BufferTag));
    if (copy == nullptr)
        return false;
    // DataAddress is an address in the calling process. The bytes are copied once, so what the
    // caller changes afterwards does not reach the registry, and a bad address ends in a failed
    // status.
    if (!NT_SUCCESS(ProbeAndCopyFromUser(copy, r.DataAddress, r.DataSize, 1))) {
        ExFreePoolWithTag(copy, BufferTag);
        return false;
    }
    // Only the first four bytes count: 78 56 34 12 FF is stored as 0x12345678. Any other value
    // type is treated as text and stored as REG_SZ.
    if (r.ValueType == REG_DWORD) {
        type = REG_DWORD;
        data = copy;
        size = 4;
        return true;
    }
    // Text ends at its first zero byte or at the data's end.
    copy[r.DataSize] = 0;
    ANSI_STRING ansi;
    RtlInitAnsiString(&ansi, copy);
    UNICODE_STRING text;
    const NTSTATUS status = RtlAnsiStringToUnicodeString(&text, &ansi, TRUE);
    ExFreePoolWithTag(copy, BufferTag);
    if (!NT_SUCCESS(status))
        return false;
    type = REG_SZ;
    // The converted buffer now belongs to the caller, as copy does for a REG_DWORD. The size
    // includes the terminator: "abc" takes 6 + 2 = 8 bytes.
    data = text.Buffer;
    size = text.Length + sizeof(WCHAR);
    return true;
}

uint32_t SetValue(PFILE_OBJECT file, const HalServiceRequest &r)
{
    ANSI_STRING ansi;
    if (!Terminated(r.Text, sizeof r.Text, ansi))
        return HalResultFailed;
    ULONG type = 0;
    PVOID data = nullptr;
    ULONG size = 0;
    if (!ValueData(r, type, data, size))
        return HalResultFailed;
    UNICODE_STRING name;
    NTSTATUS status = RtlAnsiStringToUnicodeString(&name, &ansi, TRUE);
    if (NT_SUCCESS(status)) {
        ExAcquireFastMutex(&keysLock);
        // A token that is unknown, already closed or opened through another handle finds no slot,
        // and nothing is written.
        const OpenKey *k = find(file, r.KeyHandle);
        status = k != nullptr ? ZwSetValueKey(k->key, &name, 0, type, data, size) : STATUS_INVALID_HANDLE;
        ExReleaseFastMutex(&keysLock);
        RtlFreeUnicodeString(&name);
    }
    // Frees whichever block ValueData handed over. Every path after its success comes through
    // here, including a failed conversion of the name.
    ExFreePool(data);
    return NT_SUCCESS(status) ? HalResultDone : HalResultFailed;
}

// The slot is emptied under the lock and the key closed after it, so of two closes with one token
// only the first finds the handle and the second fails.
uint32_t CloseKey(PFILE_OBJECT file, uint32_t token)
{
    ExAcquireFastMutex(&keysLock);
    OpenKey *k = find(file, token);
    HANDLE key = k != nullptr ? k->key : nullptr;
    if (k != nullptr)
        *k = {};
    ExReleaseFastMutex(&keysLock);
    if (key == nullptr)
        return HalResultFailed;
    ZwClose(key);
    return HalResultDone;
}

// Takes one key per pass out of the table, closes it with the lock released, and starts again
// until a pass finds none.
void CloseKeysOf(PFILE_OBJECT file)
{
    for (;;) {
        HANDLE key = nullptr;
        ExAcquireFastMutex(&keysLock);
        for (OpenKey &k : keys) {
            // The loop runs on after a match, so this test on key keeps later slots for the next
            // passes; cleared now, their handles would be lost without being closed.
            if (k.owner == file && key == nullptr) {
                key = k.key;
                k = {};
            }
        }
        ExReleaseFastMutex(&keysLock);
        if (key == nullptr)
            return;
        ZwClose(key);
    }
}

uint32_t ControlFunction(PFILE_OBJECT file, ULONG function, HalServiceRequest &r)
{
    switch (function) {
    // The version comes back in KeyHandle, not in KeyOut.
    case 1: r.KeyHandle = HalVersion; return HalResultDone;
    case 2: return OpenRegistryKey(file, r);
    case 3: return SetValue(file, r);
    case 4: return HalResultDone;
    case 5: return CloseKey(file, r.KeyHandle);
    default: return HalResultUnknownFunction;
    }
}

// The request may be gone once IoCompleteRequest has run, so the status returned is the parameter
// and not read back from the irp.
NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS Dispatch(PDEVICE_OBJECT, PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    switch (stack->MajorFunction) {
    // Cleanup arrives when the last handle to the file object is closed, which makes it the place
    // to release the keys opened through it.
    case IRP_MJ_CLEANUP: CloseKeysOf(stack->FileObject); return Complete(irp, STATUS_SUCCESS, 0);
    case IRP_MJ_DEVICE_CONTROL: break;
    default: return Complete(irp, STATUS_SUCCESS, 0);
    }
    const auto &control = stack->Parameters.DeviceIoControl;
    // Request and answer share the system buffer, so both lengths must hold a whole record before
    // it is read or written.
    if (control.InputBufferLength < sizeof(HalServiceRequest) ||
        control.OutputBufferLength < sizeof(HalServiceRequest) || irp->AssociatedIrp.SystemBuffer == nullptr)
        return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
    HalServiceRequest request;
    std::memcpy(&request, irp->AssociatedIrp.SystemBuffer, sizeof request);
    // The function number is bits 2 to 13 of the control code: 0x234018 / 4 = 0x8D006, and the low
    // twelve bits give 6, an unknown function. Such an outcome goes into Result, while the request
    // itself still completes with STATUS_SUCCESS.
    request.Result = ControlFunction(stack->FileObject, (control.IoControlCode / 4) & 0xFFF, request);
    std::memcpy(irp->AssociatedIrp.SystemBuffer, &request, sizeof request);
    return Complete(irp, STATUS_SUCCESS, control.OutputBufferLength);
}

void Unload(PDRIVER_OBJECT)
{
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, linkName);
    IoDeleteSymbolicLink(&link);
    if (theDevice != nullptr)
        IoDeleteDevice(theDevice);
    // DriverEntry takes a non-null pointer to mean that the device already exists.
    theDevice = nullptr;
}

NTSTATUS CreateDevice(PDRIVER_OBJECT driver)
{
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, deviceName);
    PDEVICE_OBJECT device = nullptr;
    const NTSTATUS status = IoCreateDevice(driver, 8, &name, DeviceType, 0, FALSE, &device);
    if (!NT_SUCCESS(status))
        return status;
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, linkName);
    if (!NT_SUCCESS(IoCreateSymbolicLink(&link, &name))) {
        // The unload routine is not called for a driver whose DriverEntry fails, so the device has
        // to be removed here.
        IoDeleteDevice(device);
        theDevice = nullptr;
        return STATUS_UNSUCCESSFUL;
    }
    device->Flags = (device->Flags & ~DO_DEVICE_INITIALIZING) | DO_BUFFERED_IO;
    theDevice = device;
    return STATUS_SUCCESS;
}

} // namespace

} // namespace halservice

extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING)
{
    using namespace halservice;
    driver->MajorFunction[IRP_MJ_CREATE] = Dispatch;
    driver->MajorFunction[IRP_MJ_CLOSE] = Dispatch;
    driver->MajorFunction[IRP_MJ_CLEANUP] = Dispatch;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = Dispatch;
    driver->DriverUnload = Unload;
    // Lock and table must be ready before the device exists, since requests can come from then on.
    ExInitializeFastMutex(&keysLock);
    for (OpenKey &k : keys)
        k = {};
    if (theDevice != nullptr)
        return STATUS_SUCCESS;
    return CreateDevice(driver);
}
