/*
 * Builds Plug and Play requests, sends each to the top of a device's stack and waits for it to
 * complete. SendRequest does the work: Play and SendAsync call it directly, and
 * InvalidateDeviceState reaches it through a job on the scheduler. What is known of a physical
 * device sits in nodes_ under mutex_, which is not held while a driver runs, so a driver may call
 * back into the manager. Requests can go to an unregistered device, but its query answers are then
 * not recorded.
 */
#include "platform/kernel/pnp_manager.h"

#include "platform/kernel/completion_wait.h"
#include "platform/kernel/devices.h"
#include "platform/kernel/machine.h"

namespace kernel {

namespace {

struct Minor {
    UCHAR minor;
    DEVICE_USAGE_NOTIFICATION_TYPE usage;
    BOOLEAN inPath;
};

// Several requests can share one minor function: PagingFileAdded and PagingFileRemoved both become
// IRP_MN_DEVICE_USAGE_NOTIFICATION with DeviceUsageTypePaging and differ only in inPath. For the
// other minor functions SendRequest ignores usage and inPath.
Minor MinorOf(PnpRequest request)
{
    switch (request) {
    case PnpRequest::Start: return {IRP_MN_START_DEVICE, DeviceUsageTypeUndefined, FALSE};
    case PnpRequest::QueryStop: return {IRP_MN_QUERY_STOP_DEVICE, DeviceUsageTypeUndefined, FALSE};
    case PnpRequest::CancelStop: return {IRP_MN_CANCEL_STOP_DEVICE, DeviceUsageTypeUndefined, FALSE};
    case PnpRequest::Stop: return {IRP_MN_STOP_DEVICE, DeviceUsageTypeUndefined, FALSE};
    case PnpRequest::QueryRemove: return {IRP_MN_QUERY_REMOVE_DEVICE, DeviceUsageTypeUndefined, FALSE};
    case PnpRequest::CancelRemove: return {IRP_MN_CANCEL_REMOVE_DEVICE, DeviceUsageTypeUndefined, FALSE};
    case PnpRequest::Remove: return {IRP_MN_REMOVE_DEVICE, DeviceUsageTypeUndefined, FALSE};
    case PnpRequest::SurpriseRemoval: return {IRP_MN_SURPRISE_REMOVAL, DeviceUsageTypeUndefined, FALSE};
    case PnpRequest::QueryCapabilities: return {IRP_MN_QUERY_CAPABILITIES, DeviceUsageTypeUndefined, FALSE};
    case PnpRequest::QueryDeviceState: return {IRP_MN_QUERY_PNP_DEVICE_STATE, DeviceUsageTypeUndefined, FALSE};
    case PnpRequest::PagingFileAdded: return {IRP_MN_DEVICE_USAGE_NOTIFICATION, DeviceUsageTypePaging, TRUE};
    case PnpRequest::PagingFileRemoved: return {IRP_MN_DEVICE_USAGE_NOTIFICATION, DeviceUsageTypePaging, FALSE};
    case PnpRequest::HibernationFileAdded: return {IRP_MN_DEVICE_USAGE_NOTIFICATION, DeviceUsageTypeHibernation, TRUE};
    case PnpRequest::HibernationFileRemoved:
        return {IRP_MN_DEVICE_USAGE_NOTIFICATION, DeviceUsageTypeHibernation, FALSE};
    case PnpRequest::DumpFileAdded: return {IRP_MN_DEVICE_USAGE_NOTIFICATION, DeviceUsageTypeDumpFile, TRUE};
    case PnpRequest::DumpFileRemoved: return {IRP_MN_DEVICE_USAGE_NOTIFICATION, DeviceUsageTypeDumpFile, FALSE};
    }
    // Reached only by a value outside the enumeration, which is then sent as a start.
    return {IRP_MN_START_DEVICE, DeviceUsageTypeUndefined, FALSE};
}

} // namespace

const char *PnpRequestName(PnpRequest request)
{
    // Indexed by the enumerator's value, so the order must match PnpRequest exactly; a new request
    // needs its name at the same position here and a case in MinorOf.
    static const char *const names[] = {
        "Start",
        "QueryStop",
        "CancelStop",
        "Stop",
        "QueryRemove",
        "CancelRemove",
        "Remove",
        "SurpriseRemoval",
        "QueryCapabilities",
        "QueryDeviceState",
        "PagingFileAdded",
        "PagingFileRemoved",
        "HibernationFileAdded",
        "HibernationFileRemoved",
        "DumpFileAdded",
        "DumpFileRemoved",
    };
    return names[static_cast<size_t>(request)];
}

void PnpManager::RegisterPhysicalDevice(PDEVICE_OBJECT physicalDevice, const std::string &instancePath)
{
    const std::lock_guard lock(mutex_);
    // Registering a known device again replaces only its path; recorded capabilities, state and
    // invalidation count stay.
    nodes_[physicalDevice].instancePath = instancePath;
}

void PnpManager::PhysicalDeviceGone(PDEVICE_OBJECT physicalDevice)
{
    const std::lock_guard lock(mutex_);
    // A request still under way is not stopped; SendRequest looks the node up afterwards and drops
    // the answer when it is gone.
    nodes_.erase(physicalDevice);
}

std::string PnpManager::InstancePath(PDEVICE_OBJECT physicalDevice) const
{
    const std::lock_guard lock(mutex_);
    const auto it = nodes_.find(physicalDevice);
    return it != nodes_.end() ? it->second.instancePath : std::string();
}

NTSTATUS PnpManager::AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physicalDevice)
{
    const ProcessScope scope(Machine::Current().SystemProcess());
    // The driver must have set its AddDevice routine; it is called without a check.
    return driver->DriverExtension->AddDevice(driver, physicalDevice);
}

NTSTATUS PnpManager::SendRequest(PDEVICE_OBJECT physicalDevice, PnpRequest request)
{
    const ProcessScope scope(Machine::Current().SystemProcess());
    // Looked up for each request, since drivers may attach or detach between two of them. The
    // top's StackSize gives the request one stack location per driver below.
    PDEVICE_OBJECT top = IoGetAttachedDevice(physicalDevice);
    PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
    if (irp == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    const Minor m = MinorOf(request);
    // Drivers write through a pointer to this local, which is valid because the function does not
    // return before the request has completed. Address and UINumber start as all ones, so a zero
    // from a driver can be told from a field nobody filled.
    DEVICE_CAPABILITIES capabilities{};
    capabilities.Size = sizeof capabilities;
    capabilities.Version = 1;
    capabilities.Address = 0xFFFFFFFF;
    capabilities.UINumber = 0xFFFFFFFF;
    // Plug and Play requests start as not supported, so that a request no
    // driver handles says so.
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_PNP;
    next->MinorFunction = m.minor;
    if (m.minor == IRP_MN_QUERY_CAPABILITIES)
        next->Parameters.DeviceCapabilities.Capabilities = &capabilities;
    if (m.minor == IRP_MN_DEVICE_USAGE_NOTIFICATION) {
        next->Parameters.UsageNotification.InPath = m.inPath;
        next->Parameters.UsageNotification.Type = m.usage;
    }
    SendAndWaitForCompletion(top, irp, IoCallDriver);
    // Status and information must be read out before the request is freed.
    const NTSTATUS status = irp->IoStatus.Status;
    const ULONG_PTR information = irp->IoStatus.Information;
    IoFreeIrp(irp);
    const std::lock_guard lock(mutex_);
    // Looked up only now, as the device may have been forgotten meanwhile. A failed query leaves
    // the previous answers in place.
    if (const auto it = nodes_.find(physicalDevice); it != nodes_.end() && NT_SUCCESS(status)) {
        if (m.minor == IRP_MN_QUERY_CAPABILITIES)
            it->second.capabilities = capabilities;
        if (m.minor == IRP_MN_QUERY_PNP_DEVICE_STATE)
            it->second.state = static_cast<ULONG>(information);
    }
    return status;
}

std::future<NTSTATUS> PnpManager::SendAsync(PDEVICE_OBJECT physicalDevice, PnpRequest request)
{
    // The future of std::async waits in its destructor, so a caller that discards it blocks until
    // the request is done. The manager must outlive the thread.
    return std::async(std::launch::async,
                      [this, physicalDevice, request] { return SendRequest(physicalDevice, request); });
}

std::vector<NTSTATUS> PnpManager::Play(PDEVICE_OBJECT physicalDevice, const std::vector<PnpRequest> &script)
{
    std::vector<NTSTATUS> statuses;
    for (const PnpRequest request : script) {
        // The failing status is kept as the last element: a script of three whose second request
        // fails gives two statuses.
        statuses.push_back(SendRequest(physicalDevice, request));
        if (!NT_SUCCESS(statuses.back()))
            break;
    }
    return statuses;
}

DEVICE_CAPABILITIES PnpManager::CapabilitiesOf(PDEVICE_OBJECT physicalDevice) const
{
    const std::lock_guard lock(mutex_);
    const auto it = nodes_.find(physicalDevice);
    // All zero both for an unknown device and for one whose capabilities were not yet queried
    // successfully.
    return it != nodes_.end() ? it->second.capabilities : DEVICE_CAPABILITIES{};
}

ULONG PnpManager::DeviceStateOf(PDEVICE_OBJECT physicalDevice) const
{
    const std::lock_guard lock(mutex_);
    const auto it = nodes_.find(physicalDevice);
    return it != nodes_.end() ? it->second.state : 0;
}

size_t PnpManager::StateInvalidations(PDEVICE_OBJECT physicalDevice) const
{
    const std::lock_guard lock(mutex_);
    const auto it = nodes_.find(physicalDevice);
    return it != nodes_.end() ? it->second.invalidations : 0;
}

void PnpManager::InvalidateDeviceState(PDEVICE_OBJECT physicalDevice)
{
    {
        // The lock ends with this block, before the job is posted, because the job takes the same
        // non-recursive mutex in InstancePath and SendRequest.
        const std::lock_guard lock(mutex_);
        const auto it = nodes_.find(physicalDevice);
        if (it == nodes_.end())
            return;
        ++it->second.invalidations;
    }
    Machine::Current().scheduler().Post("device state query", PASSIVE_LEVEL, [this, physicalDevice] {
        // The device may have gone since.
        if (!InstancePath(physicalDevice).empty())
            SendRequest(physicalDevice, PnpRequest::QueryDeviceState);
    });
}

} // namespace kernel
