/*
 * Runs the generic PnP, power and queue code under a minimal driver whose behaviour a test
 * controls through a Hooks object. The driver's callbacks record each call in the hooks' log and
 * take their answers from its fields. GenericRig loads this driver, plugs in a test device and
 * sends it PnP requests and reads. With holdRequests set, started reads collect in the hooks until
 * CompleteCurrent ends them; otherwise StartIo completes them itself. The hooks are shared by
 * reference, so they must outlive the rig, and their mutex guards the log and the held requests.
 */
#include "idcard/driver/testing/generic_rig.h"

#include <algorithm>

#include "platform/kernel/machine.h"
#include "platform/usb/testing/test_device.h"

namespace generic::testing {

namespace {

// First part of the device extension; the generic code's own part follows directly behind it.
struct RigExtension {
    RemoveLock RemLock;
    RequestQueue Queue;
    Hooks *hooks;
};

// The hooks of the device being added; one rig adds at a time.
Hooks *adding = nullptr;

RigExtension *RigOf(PDEVICE_OBJECT device) { return static_cast<RigExtension *>(device->DeviceExtension); }
// Steps over the RigExtension to the generic part, so AddDevice must allocate both sizes in one
// piece and in this order.
GenericExtension *GenericOf(PDEVICE_OBJECT device) { return reinterpret_cast<GenericExtension *>(RigOf(device) + 1); }

void Record(Hooks *hooks, const std::string &what)
{
    const std::lock_guard lock(hooks->mutex);
    hooks->log.push_back(what);
}

void StartIo(PDEVICE_OBJECT device, PIRP irp)
{
    Hooks *hooks = RigOf(device)->hooks;
    Record(hooks, "io");
    {
        // The lock ends with this block because QueueStartNext below can call StartIo again, which
        // takes the same mutex.
        const std::lock_guard lock(hooks->mutex);
        if (hooks->holdRequests) {
            hooks->current.push_back(irp);
            // The queue stays busy with this request; CompleteCurrent later completes it and
            // starts the next one.
            return;
        }
    }
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    QueueStartNext(&RigOf(device)->Queue, device);
}

NTSTATUS StartDevice(PDEVICE_OBJECT device, PCM_PARTIAL_RESOURCE_LIST, PCM_PARTIAL_RESOURCE_LIST)
{
    Record(RigOf(device)->hooks, "start");
    return RigOf(device)->hooks->startStatus;
}

void StopDevice(PDEVICE_OBJECT device, BOOLEAN wasStarted)
{
    Record(RigOf(device)->hooks, wasStarted ? "stop started" : "stop not started");
}

NTSTATUS RemoveDevice(PDEVICE_OBJECT device)
{
    Record(RigOf(device)->hooks, "remove");
    // The extension goes with the device, so the lower device is read from it and detached before
    // IoDeleteDevice.
    GenericExtension *pdx = GenericOf(device);
    IoDetachDevice(pdx->LowerDeviceObject);
    IoDeleteDevice(device);
    return STATUS_SUCCESS;
}

BOOLEAN OkayToStop(PDEVICE_OBJECT device) { return !RigOf(device)->hooks->refuseStop; }
BOOLEAN OkayToRemove(PDEVICE_OBJECT device) { return !RigOf(device)->hooks->refuseRemove; }
BOOLEAN QueryPower(PDEVICE_OBJECT device, DEVICE_POWER_STATE, DEVICE_POWER_STATE)
{
    return !RigOf(device)->hooks->refuseQueryPower;
}

void CancelRead(PDEVICE_OBJECT device, PIRP irp) { QueueCancel(&RigOf(device)->Queue, irp); }

NTSTATUS DispatchRead(PDEVICE_OBJECT device, PIRP irp)
{
    // Marked before it is queued, because an idle queue can start and complete the request before
    // QueueStartPacket returns. Once marked, the routine has to return STATUS_PENDING.
    IoMarkIrpPending(irp);
    QueueStartPacket(&RigOf(device)->Queue, device, irp, CancelRead);
    return STATUS_PENDING;
}

NTSTATUS DispatchPnp(PDEVICE_OBJECT device, PIRP irp) { return PnpDispatch(GenericOf(device), irp); }
NTSTATUS DispatchPower(PDEVICE_OBJECT device, PIRP irp) { return PowerDispatch(GenericOf(device), irp); }

NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo)
{
    PDEVICE_OBJECT fdo = nullptr;
    NTSTATUS status = IoCreateDevice(driver, sizeof(RigExtension) + GenericExtensionSize(), nullptr,
                                     FILE_DEVICE_UNKNOWN, 0, FALSE, &fdo);
    if (!NT_SUCCESS(status))
        return status;
    RigExtension *rig = RigOf(fdo);
    rig->hooks = adding;
    GenericInitRecord init{};
    init.Size = sizeof init;
    init.DeviceObject = fdo;
    init.Pdo = pdo;
    init.Ldo = IoAttachDeviceToDeviceStack(fdo, pdo);
    init.RemLock = &rig->RemLock;
    init.Queue = &rig->Queue;
    init.StartIo = StartIo;
    init.StartDevice = StartDevice;
    init.StopDevice = StopDevice;
    init.RemoveDevice = RemoveDevice;
    init.Options = adding->options;
    init.OkayToStop = OkayToStop;
    init.OkayToRemove = OkayToRemove;
    init.QueryPower = QueryPower;
    status = InitializeGenericExtension(GenericOf(fdo), &init);
    if (!NT_SUCCESS(status)) {
        // Undoes the steps above in reverse: off the stack first, then deleted.
        IoDetachDevice(init.Ldo);
        IoDeleteDevice(fdo);
        return status;
    }
    // Cleared last, since the device must not be used by others until it is fully set up.
    fdo->Flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}

NTSTATUS Entry(PDRIVER_OBJECT driver, PUNICODE_STRING)
{
    driver->DriverExtension->AddDevice = AddDevice;
    driver->MajorFunction[IRP_MJ_READ] = DispatchRead;
    driver->MajorFunction[IRP_MJ_PNP] = DispatchPnp;
    driver->MajorFunction[IRP_MJ_POWER] = DispatchPower;
    return STATUS_SUCCESS;
}

// Completion routine of the rig's reads. Its return value stops the completion, so the request
// stays with the rig, which reads the status and frees it in EndRequest.
NTSTATUS SignalDone(PDEVICE_OBJECT, PIRP, PVOID context)
{
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

} // namespace

GenericRig::GenericRig(Hooks &hooks, usb::PortOptions port) : hooks_(hooks)
{
    kernel::Machine &machine = kernel::Machine::Current();
    NTSTATUS status;
    driver_ = machine.LoadDriver("genericrig", Entry, status);
    pdo = bus.PlugIn(std::make_unique<usb::testing::TestDevice>(), port);
    // AddDevice gets no context from the platform, so the hooks reach it through this variable,
    // which is set just for the call.
    adding = &hooks;
    machine.Pnp().AddDevice(driver_, pdo);
    adding = nullptr;
    fdo = pdo->AttachedDevice;
    pdx = GenericOf(fdo);
    queue = &RigOf(fdo)->Queue;
}

GenericRig::~GenericRig()
{
    if (!removed_) {
        {
            const std::lock_guard lock(hooks_.mutex);
            // Turned off first: CompleteCurrent starts the next waiting request, and with holding
            // still on that one would join the held ones instead of completing itself.
            hooks_.holdRequests = false;
        }
        while (!hooks_.current.empty())
            CompleteCurrent(STATUS_CANCELLED);
        Pnp(kernel::PnpRequest::Remove);
    }
    kernel::Machine::Current().UnloadDriver(driver_);
}

NTSTATUS GenericRig::Pnp(kernel::PnpRequest request)
{
    const NTSTATUS status = kernel::Machine::Current().Pnp().SendRequest(pdo, request);
    if (request == kernel::PnpRequest::Remove)
        removed_ = true;
    return status;
}

std::vector<NTSTATUS> GenericRig::Play(const std::vector<kernel::PnpRequest> &script)
{
    std::vector<NTSTATUS> statuses;
    for (const auto request : script)
        statuses.push_back(Pnp(request));
    return statuses;
}

bool GenericRig::Request::Finished() const { return KeReadStateEvent(const_cast<PKEVENT>(&done)) != 0; }

NTSTATUS GenericRig::Request::Wait()
{
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    return irp->IoStatus.Status;
}

// Sends a read without a buffer, as the rig's driver never looks at one. The result of the call is
// not needed because the event shows when the request has ended. The caller finishes with
// EndRequest, which frees the request.
std::unique_ptr<GenericRig::Request> GenericRig::Read(PFILE_OBJECT file)
{
    auto request = std::make_unique<Request>();
    KeInitializeEvent(&request->done, NotificationEvent, FALSE);
    request->irp = IoAllocateIrp(fdo->StackSize, FALSE);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(request->irp);
    next->MajorFunction = IRP_MJ_READ;
    next->FileObject = file;
    IoSetCompletionRoutine(request->irp, SignalDone, &request->done, TRUE, TRUE, TRUE);
    IoCallDriver(fdo, request->irp);
    return request;
}

// Waits first, because a request must not be freed while the driver still has it.
void GenericRig::EndRequest(Request &request)
{
    request.Wait();
    IoFreeIrp(request.irp);
    request.irp = nullptr;
}

// Ends the held request that started first. At least one must be held, as the front of an empty
// list is undefined.
void GenericRig::CompleteCurrent(NTSTATUS status)
{
    PIRP irp;
    {
        const std::lock_guard lock(hooks_.mutex);
        irp = hooks_.current.front();
        hooks_.current.pop_front();
    }
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    QueueStartNext(queue, fdo);
}

// Finds out what the device does with a read at this moment by sending one. A new "io" entry in
// the log means it was started, a finished request without that entry means it was refused, and
// anything else means it waits in the queue. The request is always ended before returning.
Probe GenericRig::RunProbe()
{
    const auto started = [this] {
        const std::lock_guard lock(hooks_.mutex);
        return std::count(hooks_.log.begin(), hooks_.log.end(), "io");
    };
    const auto before = started();
    auto request = Read();
    Probe what = Probe::Waits;
    if (started() > before) {
        what = Probe::Runs;
        // Still unfinished when the hooks hold requests, so it has to be completed here or
        // EndRequest would wait forever.
        if (!request->Finished())
            CompleteCurrent(STATUS_SUCCESS);
    } else if (request->Finished()) {
        what = Probe::Refused;
    } else {
        // Takes the waiting read out of the queue, which may not move again by itself, so that
        // EndRequest can return.
        QueueCleanup(queue, nullptr, STATUS_CANCELLED);
    }
    EndRequest(*request);
    return what;
}

std::vector<std::string> GenericRig::Log()
{
    const std::lock_guard lock(hooks_.mutex);
    return hooks_.log;
}

} // namespace generic::testing
