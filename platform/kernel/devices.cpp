// Device objects and their stacks, work items, the driver model's version,
// device interfaces and device registry keys.

#include "platform/kernel/devices.h"

#include <mutex>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/executive.h"
#include "platform/kernel/interfaces.h"
#include "platform/kernel/kregistry.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/names.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/power_manager.h"
#include "platform/kernel/rtl.h"
#include "platform/kernel/scheduler.h"
#include "platform/registry/value.h"

using kernel::BugCheck;

namespace {

constexpr ULONG DeviceTag = kernel::PoolTag("Devi");
constexpr ULONG WorkItemTag = kernel::PoolTag("IoWk");
constexpr ULONG LinkTag = kernel::PoolTag("IoLk");
constexpr CSHORT TypeDevice = 3;

// Guards every device's stack links and its driver's device list.
std::mutex &StackLock()
{
    static std::mutex lock;
    return lock;
}

// Rounds the header up to a multiple of 16, so that the extension behind it starts as well aligned
// as the block itself; a header of 200 bytes would give 208.
size_t HeaderSize() { return (sizeof(DEVICE_OBJECT) + 15) & ~size_t(15); }

void FreeDevice(PDEVICE_OBJECT device) { ExFreePoolWithTag(device, DeviceTag); }

} // namespace

// Holds the device alone. The routine and its context come with each IoQueueWorkItem call and are
// not stored here.
struct IO_WORKITEM {
    PDEVICE_OBJECT Device;
};

namespace kernel {

// A deleted device goes once no file refers to it and no device is
// attached above it any more. Called under the stack lock.
bool ReadyToFree(PDEVICE_OBJECT device)
{
    return device->DeletePending && device->ReferenceCount == 0 && device->AttachedDevice == nullptr;
}

// Called by the I/O manager when a file of the device goes.
void DereferenceDevice(PDEVICE_OBJECT device)
{
    bool free = false;
    {
        // The decision is made under the lock and the free follows outside it. If the device was
        // deleted while one file was open, the count falls from 1 to 0 here and this call frees
        // it; if it has not been deleted, it stays until IoDeleteDevice.
        const std::lock_guard lock(StackLock());
        --device->ReferenceCount;
        free = ReadyToFree(device);
    }
    if (free)
        FreeDevice(device);
}

// Refuses once deletion has begun, so the count cannot rise again and a device found ready to free
// stays ready. Each true answer has to be matched by one DereferenceDevice.
bool ReferenceDevice(PDEVICE_OBJECT device)
{
    const std::lock_guard lock(StackLock());
    if (device->DeletePending)
        return false;
    ++device->ReferenceCount;
    return true;
}

} // namespace kernel

// Header and extension share one pool block, so a single free releases both. The name is
// registered before the device joins its driver's list, so a refused name needs nothing undone but
// the allocation.
NTSTATUS IoCreateDevice(PDRIVER_OBJECT driver, ULONG extensionSize, PUNICODE_STRING name, ULONG deviceType,
                        ULONG characteristics, BOOLEAN, PDEVICE_OBJECT *device)
{
    const size_t bytes = HeaderSize() + extensionSize;
    void *block = ExAllocatePoolWithTag(NonPagedPool, bytes, DeviceTag);
    if (block == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    // ReadyToFree relies on this: the reference count, the device above and the pending deletion
    // all start out as zero.
    std::memset(block, 0, bytes);
    auto *d = static_cast<PDEVICE_OBJECT>(block);
    d->Type = TypeDevice;
    d->Size = static_cast<USHORT>(sizeof(DEVICE_OBJECT));
    d->DriverObject = driver;
    d->DeviceExtension = extensionSize > 0 ? static_cast<char *>(block) + HeaderSize() : nullptr;
    d->DeviceType = deviceType;
    d->Characteristics = characteristics;
    d->StackSize = 1;
    d->Flags = DO_DEVICE_INITIALIZING;
    if (name != nullptr && name->Buffer != nullptr) {
        // Length counts bytes, and the buffer need not end in a null: a Length of 16 gives a view
        // of 8 characters.
        const std::u16string_view text(name->Buffer, name->Length / sizeof(WCHAR));
        if (const NTSTATUS status = kernel::Machine::Current().Names().AddDevice(text, d); !NT_SUCCESS(status)) {
            FreeDevice(d);
            return status;
        }
    }
    {
        const std::lock_guard lock(StackLock());
        // New devices go to the front, so the driver's list runs from the newest to the oldest.
        d->NextDevice = driver->DeviceObject;
        driver->DeviceObject = d;
    }
    *device = d;
    return STATUS_SUCCESS;
}

// Takes the device out of its driver's list and marks it deleted, then has the managers forget it.
// If a file is still open or a device is still attached above, the block stays, and the last
// DereferenceDevice or IoDetachDevice frees it.
void IoDeleteDevice(PDEVICE_OBJECT device)
{
    kernel::Machine &machine = kernel::Machine::Current();
    bool free = false;
    {
        const std::lock_guard lock(StackLock());
        // A driver has to detach from the device below first; otherwise that device's
        // AttachedDevice would go on pointing at freed memory.
        if (device->AttachedTo != nullptr)
            BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "a device deleted while still attached to another");
        // The walk holds the address of the link rather than the device, so the first device in
        // the list is unlinked in the same way as a later one.
        for (PDEVICE_OBJECT *link = &device->DriverObject->DeviceObject; *link != nullptr;
             link = &(*link)->NextDevice) {
            if (*link == device) {
                *link = device->NextDevice;
                break;
            }
        }
        device->DeletePending = TRUE;
        free = kernel::ReadyToFree(device);
    }
    // The managers know the device by its address, so they forget it before the free below. Were
    // the block freed first, a new device could be given the same address and lose its own
    // entries.
    machine.Names().ForgetDevice(device);
    machine.Interfaces().Forget(device);
    machine.Pnp().PhysicalDeviceGone(device);
    machine.Power().Forget(device);
    if (free)
        FreeDevice(device);
}

// Climbs from target to the top of its stack and attaches source there, so the device returned may
// be another than target. The caller keeps it, as it is the one to pass to IoDetachDevice later.
PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT source, PDEVICE_OBJECT target)
{
    const std::lock_guard lock(StackLock());
    PDEVICE_OBJECT top = target;
    while (top->AttachedDevice != nullptr)
        top = top->AttachedDevice;
    if (top->DeletePending)
        return nullptr;
    top->AttachedDevice = source;
    source->AttachedTo = top;
    // A request needs one stack location for each device it passes: on a lone device of size 1 the
    // first one attached gets 2 and the next gets 3.
    source->StackSize = static_cast<CCHAR>(top->StackSize + 1);
    source->AlignmentRequirement = top->AlignmentRequirement;
    return top;
}

// Takes the lower device of the pair, not the one that is leaving. If the lower one was deleted
// earlier and waited only for this, it is freed here, so the caller must not use target afterwards
// unless it knows that it still exists.
void IoDetachDevice(PDEVICE_OBJECT target)
{
    bool free = false;
    {
        const std::lock_guard lock(StackLock());
        if (PDEVICE_OBJECT above = target->AttachedDevice) {
            above->AttachedTo = nullptr;
            target->AttachedDevice = nullptr;
        }
        free = kernel::ReadyToFree(target);
    }
    if (free)
        FreeDevice(target);
}

PDEVICE_OBJECT IoGetAttachedDevice(PDEVICE_OBJECT device)
{
    // The lock covers the climb only. No reference is taken on the device returned, so the caller
    // has to know by other means that it stays.
    const std::lock_guard lock(StackLock());
    while (device->AttachedDevice != nullptr)
        device = device->AttachedDevice;
    return device;
}

BOOLEAN IoIsWdmVersionAvailable(UCHAR major, UCHAR minor)
{
    return kernel::Machine::Current().WdmVersionAvailable(major, minor);
}

PIO_WORKITEM IoAllocateWorkItem(PDEVICE_OBJECT device)
{
    auto *item = static_cast<PIO_WORKITEM>(ExAllocatePoolWithTag(NonPagedPool, sizeof(IO_WORKITEM), WorkItemTag));
    if (item != nullptr)
        item->Device = device;
    return item;
}

void IoFreeWorkItem(PIO_WORKITEM item) { ExFreePoolWithTag(item, WorkItemTag); }

void IoQueueWorkItem(PIO_WORKITEM item, PIO_WORKITEM_ROUTINE routine, WORK_QUEUE_TYPE queue, PVOID context)
{
    // The device is read now and copied into the task with the routine and the context. The task
    // never touches the item, so the routine may free its own item.
    PDEVICE_OBJECT device = item->Device;
    kernel::Machine::Current().scheduler().Post(kernel::WorkQueueName(queue), PASSIVE_LEVEL,
                                                [device, routine, context] { routine(device, context); });
}

// Builds the link name from the device's instance path, the class and the optional reference
// string, then returns it in a buffer from the pool. The interface is registered before the buffer
// is allocated, so it stays registered even when the allocation fails.
NTSTATUS IoRegisterDeviceInterface(PDEVICE_OBJECT physicalDevice, const GUID *interfaceClass,
                                   PUNICODE_STRING referenceString, PUNICODE_STRING symbolicLinkName)
{
    kernel::Machine &machine = kernel::Machine::Current();
    const std::string instance = machine.Pnp().InstancePath(physicalDevice);
    // Without an instance path there is nothing to build the link name from.
    if (instance.empty())
        return STATUS_INVALID_DEVICE_REQUEST;
    std::u16string reference;
    if (referenceString != nullptr && referenceString->Buffer != nullptr)
        reference.assign(referenceString->Buffer, referenceString->Length / sizeof(WCHAR));
    const std::u16string link = registry::ToUtf16(
        machine.Interfaces().RegisterInterface(physicalDevice, instance, *interfaceClass, reference));
    // Counts the ending null as well: a link of 60 characters takes 122 bytes, giving a Length of
    // 120 and a MaximumLength of 122.
    const size_t bytes = (link.size() + 1) * sizeof(WCHAR);
    auto *buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, bytes, LinkTag));
    if (buffer == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memcpy(buffer, link.c_str(), bytes);
    symbolicLinkName->Buffer = buffer;
    symbolicLinkName->Length = static_cast<USHORT>(bytes - sizeof(WCHAR));
    symbolicLinkName->MaximumLength = static_cast<USHORT>(bytes);
    return STATUS_SUCCESS;
}

NTSTATUS IoSetDeviceInterfaceState(PUNICODE_STRING symbolicLinkName, BOOLEAN enable)
{
    const std::u16string link(symbolicLinkName->Buffer, symbolicLinkName->Length / sizeof(WCHAR));
    return kernel::Machine::Current().Interfaces().SetState(registry::ToUtf8(link), enable != FALSE);
}

void IoInvalidateDeviceState(PDEVICE_OBJECT physicalDevice)
{
    kernel::Machine::Current().Pnp().InvalidateDeviceState(physicalDevice);
}

NTSTATUS IoOpenDeviceRegistryKey(PDEVICE_OBJECT physicalDevice, ULONG keyType, ACCESS_MASK, PHANDLE key)
{
    kernel::Machine &machine = kernel::Machine::Current();
    const std::string instance = machine.Pnp().InstancePath(physicalDevice);
    if (instance.empty())
        return STATUS_INVALID_DEVICE_REQUEST;
    if (keyType != PLUGPLAY_REGKEY_DEVICE)
        return STATUS_INVALID_PARAMETER;
    const std::string path = "Machine\\System\\CurrentControlSet\\Enum\\" + instance + "\\Device Parameters";
    // The key is created before it is opened, so a driver can ask for it without anyone having set
    // it up. Only an invalid path stops here; otherwise the caller gets the status of the open.
    if (machine.Registry().CreateKey(path) == registry::Status::Invalid)
        return STATUS_OBJECT_NAME_INVALID;
    return kernel::OpenKeyHandle(path, key);
}
