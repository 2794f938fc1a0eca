// The stream class: adapter registration, the class device's dispatch, the
// adapters' requests and the minidriver's notifications.

#include "platform/streaming/stream_class.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/interfaces.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/wdm.h"
#include "platform/streaming/adapter.h"
#include "platform/streaming/ks_filter.h"

namespace streaming {

namespace {

// Turns packets sent to a device into stream request blocks for a minidriver, which answers them
// by notification. StreamClassRegisterAdapter stores the minidriver's data and sets the dispatch
// table, AddDevice creates an Adapter for the device, and DispatchPnp starts, stops and deletes
// it. Prepare enters a request in pending_ before the minidriver gets it; Complete takes it out
// and sets the event its sender waits on. A timer counts down the time-outs of stream requests.
// The registry lock guards the driver table and the adapter list, and mutex_ guards the state of
// one adapter.
std::mutex &RegistryLock()
{
    static std::mutex lock;
    return lock;
}

// Holds copies of the registration data by driver object. Callers take RegistryLock() first, as
// the function itself does not lock.
std::map<PDRIVER_OBJECT, HW_INITIALIZATION_DATA> &Minidrivers()
{
    static std::map<PDRIVER_OBJECT, HW_INITIALIZATION_DATA> table;
    return table;
}

// The pointers are not owned: the Adapter constructor and destructor add and remove them, and
// DispatchPnp deletes the object. Callers hold RegistryLock().
std::vector<Adapter *> &Adapters()
{
    static std::vector<Adapter *> list;
    return list;
}

// Sends the packet down and waits for it; its status.
NTSTATUS PassDownAndWait(PDEVICE_OBJECT lower, PIRP irp)
{
    // The event lives in this stack frame, so the function may not return before the completion
    // routine has set it. That routine stops completion with STATUS_MORE_PROCESSING_REQUIRED,
    // which hands the packet back to the caller, who must complete it again.
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    // Copied rather than skipped, because the completion routine is stored in the next stack
    // location.
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(
        irp,
        [](PDEVICE_OBJECT, PIRP, PVOID event) {
            KeSetEvent(static_cast<PKEVENT>(event), 0, FALSE);
            return STATUS_MORE_PROCESSING_REQUIRED;
        },
        &done, TRUE, TRUE, TRUE);
    // The routine runs whether the lower driver answers at once or later.
    IoCallDriver(lower, irp);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    return irp->IoStatus.Status;
}

NTSTATUS CompleteIrp(PIRP irp, NTSTATUS status)
{
    // The status is also returned from the parameter, since the packet may be gone once
    // IoCompleteRequest has run.
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS DispatchPnp(PDEVICE_OBJECT fdo, PIRP irp)
{
    Adapter *adapter = Adapter::OfDevice(fdo);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE: {
        // The lower drivers start first, so that the device's resources are up when the minidriver
        // initializes. The filter is published only if both steps succeed.
        NTSTATUS status = PassDownAndWait(adapter->LowerDevice(), irp);
        if (NT_SUCCESS(status))
            status = adapter->Start();
        if (NT_SUCCESS(status))
            PublishFilter(adapter);
        return CompleteIrp(irp, status);
    }
    case IRP_MN_QUERY_INTERFACE: {
        // The minidriver answers the queries it knows; the rest go down.
        const NTSTATUS status = adapter->AdapterRequest(SRB_UNKNOWN_DEVICE_COMMAND,
                                                        [irp](HW_STREAM_REQUEST_BLOCK &srb) { srb.Irp = irp; });
        // These two statuses mean that the minidriver does not know the interface. Any other
        // answer, a failure included, ends the query here.
        if (status != STATUS_NOT_IMPLEMENTED && status != STATUS_NOT_SUPPORTED)
            return CompleteIrp(irp, status);
        IoSkipCurrentIrpStackLocation(irp);
        return IoCallDriver(adapter->LowerDevice(), irp);
    }
    case IRP_MN_STOP_DEVICE:
        WithdrawFilter(adapter);
        // Stop() clears the started state, so a removal after a stop does not uninitialize the
        // minidriver a second time.
        if (adapter->Started())
            adapter->AdapterRequest(SRB_UNINITIALIZE_DEVICE);
        adapter->Stop();
        break;
    case IRP_MN_SURPRISE_REMOVAL:
        WithdrawFilter(adapter);
        adapter->MarkRemoved();
        adapter->AdapterRequest(SRB_SURPRISE_REMOVAL);
        break;
    case IRP_MN_REMOVE_DEVICE: {
        WithdrawFilter(adapter);
        if (adapter->Started())
            adapter->AdapterRequest(SRB_UNINITIALIZE_DEVICE);
        // A null stream ends the pending requests of all streams, which releases their waiters
        // while the adapter still exists.
        adapter->EndPending(nullptr, STATUS_DEVICE_REMOVED);
        IoSkipCurrentIrpStackLocation(irp);
        const NTSTATUS status = IoCallDriver(adapter->LowerDevice(), irp);
        // Read before the delete, because the detach below still needs it. The extension is
        // cleared too, which DispatchOther takes as the sign of a removed device.
        PDEVICE_OBJECT lower = adapter->LowerDevice();
        *static_cast<Adapter **>(fdo->DeviceExtension) = nullptr;
        delete adapter;
        IoDetachDevice(lower);
        IoDeleteDevice(fdo);
        return status;
    }
    default: break;
    }
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(adapter->LowerDevice(), irp);
}

NTSTATUS DispatchPower(PDEVICE_OBJECT fdo, PIRP irp)
{
    Adapter *adapter = Adapter::OfDevice(fdo);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    // Only a change of the device's own power state is turned into a request; other power packets
    // go straight down.
    if (stack->MinorFunction == IRP_MN_SET_POWER && stack->Parameters.Power.Type == DevicePowerState) {
        const DEVICE_POWER_STATE state = stack->Parameters.Power.State.DeviceState;
        const NTSTATUS status = adapter->AdapterRequest(
            SRB_CHANGE_POWER_STATE, [state](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.DeviceState = state; });
        if (!NT_SUCCESS(status)) {
            PoStartNextPowerIrp(irp);
            return CompleteIrp(irp, status);
        }
    }
    PoStartNextPowerIrp(irp);
    IoSkipCurrentIrpStackLocation(irp);
    return PoCallDriver(adapter->LowerDevice(), irp);
}

NTSTATUS DispatchOther(PDEVICE_OBJECT fdo, PIRP irp)
{
    Adapter *adapter = Adapter::OfDevice(fdo);
    // A packet can still arrive through an open handle after the removal has cleared the
    // extension.
    if (adapter == nullptr)
        return CompleteIrp(irp, STATUS_DEVICE_REMOVED);
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(adapter->LowerDevice(), irp);
}

NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo)
{
    HW_INITIALIZATION_DATA init;
    {
        const std::lock_guard lock(RegistryLock());
        // The entry exists, because registration stores it before it sets this routine. The copy
        // lets the lock go before the device is created.
        init = Minidrivers().at(driver);
    }
    PDEVICE_OBJECT fdo = nullptr;
    // The device extension is just one pointer; the Adapter itself is allocated separately once
    // the device is attached.
    const NTSTATUS status = IoCreateDevice(driver, sizeof(Adapter *), nullptr, FILE_DEVICE_KS, 0, FALSE, &fdo);
    if (!NT_SUCCESS(status))
        return status;
    PDEVICE_OBJECT lower = IoAttachDeviceToDeviceStack(fdo, pdo);
    if (lower == nullptr) {
        IoDeleteDevice(fdo);
        return STATUS_NO_SUCH_DEVICE;
    }
    *static_cast<Adapter **>(fdo->DeviceExtension) = new Adapter(init, fdo, pdo, lower);
    // Cleared last, since opens are refused while the flag is set and the Adapter must be in place
    // before one arrives.
    fdo->Flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}

} // namespace

Adapter::Adapter(const HW_INITIALIZATION_DATA &init, PDEVICE_OBJECT fdo, PDEVICE_OBJECT pdo, PDEVICE_OBJECT lower)
    : init_(init), fdo_(fdo), pdo_(pdo), lower_(lower), extensionBlock_(init.DeviceExtensionSize + 16)
{
    // Aligned for the minidriver's records.
    auto at = reinterpret_cast<uintptr_t>(extensionBlock_.data());
    // Rounds up to a multiple of 16: a block at 0x1008 gives 0x1017 and then 0x1010. At most 15
    // bytes are skipped, which the 16 spare bytes of the allocation cover.
    extension_ = reinterpret_cast<PVOID>((at + 15) & ~uintptr_t{15});
    KeInitializeTimerEx(&ticker_, NotificationTimer);
    KeInitializeDpc(&tickerDpc_, TickDpc, this);
    const std::lock_guard lock(RegistryLock());
    // From here on OfExtension finds the adapter, so notifications from the minidriver can reach
    // it.
    Adapters().push_back(this);
}

Adapter::~Adapter()
{
    KeCancelTimer(&ticker_);
    KeRemoveQueueDpc(&tickerDpc_);
    // A tick already posted still reads its record, which goes with this.
    KeFlushQueuedDpcs();
    // Taken after the flush: a running tick may call the minidriver's time-out handler, whose
    // completion notice needs this same lock, and waiting for the tick while holding it would
    // deadlock.
    const std::lock_guard lock(RegistryLock());
    std::erase(Adapters(), this);
}

Adapter *Adapter::OfDevice(PDEVICE_OBJECT fdo) { return *static_cast<Adapter **>(fdo->DeviceExtension); }

// Maps the minidriver's extension back to its adapter by comparing the aligned pointer. Null means
// no listed adapter has it, and the notification functions then do nothing.
Adapter *Adapter::OfExtension(PVOID hwDeviceExtension)
{
    const std::lock_guard lock(RegistryLock());
    for (Adapter *a : Adapters()) {
        if (a->extension_ == hwDeviceExtension)
            return a;
    }
    return nullptr;
}

// Returns a copy, so the caller can walk it without the lock; it does not keep the adapters alive.
std::vector<Adapter *> Adapter::All()
{
    const std::lock_guard lock(RegistryLock());
    return Adapters();
}

bool Adapter::Started() const
{
    const std::lock_guard lock(mutex_);
    return started_;
}

// Resets the block and lists the request before the minidriver sees it, so that even a completion
// from inside the receive call finds it in pending_. StreamObject stays null until the caller
// fills it in.
PHW_STREAM_REQUEST_BLOCK Adapter::Prepare(Request &request, SRB_COMMAND command)
{
    request.extension.assign(init_.PerRequestExtensionSize + 16, 0);
    auto at = reinterpret_cast<uintptr_t>(request.extension.data());
    HW_STREAM_REQUEST_BLOCK &srb = request.srb;
    srb = {};
    srb.SizeOfThisPacket = sizeof srb;
    srb.Command = command;
    srb.Status = STATUS_PENDING;
    srb.HwDeviceExtension = extension_;
    srb.SRBExtension = reinterpret_cast<PVOID>((at + 15) & ~uintptr_t{15});
    KeInitializeEvent(&request.done, NotificationEvent, FALSE);
    const std::lock_guard lock(mutex_);
    pending_.push_back(&request);
    return &srb;
}

// Sends a request and waits for its completion without a time limit. The request is on this stack,
// so the wait is also what keeps the block valid while the minidriver uses it.
NTSTATUS Adapter::AdapterRequest(SRB_COMMAND command, const std::function<void(HW_STREAM_REQUEST_BLOCK &)> &fill,
                                 ULONG *transferred)
{
    Request request;
    PHW_STREAM_REQUEST_BLOCK srb = Prepare(request, command);
    if (fill)
        fill(*srb);
    {
        // The level is set for the minidriver's call alone and restored before the wait.
        const kernel::IrqlScope passive(PASSIVE_LEVEL);
        init_.HwReceivePacket(srb);
    }
    KeWaitForSingleObject(&request.done, Executive, KernelMode, FALSE, nullptr);
    if (transferred != nullptr)
        *transferred = srb->ActualBytesTransferred;
    return srb->Status;
}

// Brings the minidriver up in a fixed order: initialize, fetch the stream descriptor, then the
// completion notice. The local config can be passed by address because AdapterRequest waits.
NTSTATUS Adapter::Start()
{
    PORT_CONFIGURATION_INFORMATION config{};
    config.SizeOfThisPacket = sizeof config;
    config.HwDeviceExtension = extension_;
    config.ClassDeviceObject = fdo_;
    config.PhysicalDeviceObject = pdo_;
    config.RealPhysicalDeviceObject = pdo_;
    NTSTATUS status = AdapterRequest(SRB_INITIALIZE_DEVICE,
                                     [&config](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.ConfigInfo = &config; });
    if (!NT_SUCCESS(status))
        return status;
    // The size the minidriver reported in config, but at least a bare header, with room for two
    // more stream records.
    std::vector<uint8_t> descriptor(std::max<size_t>(config.StreamDescriptorSize, sizeof(HW_STREAM_DESCRIPTOR)) +
                                    2 * sizeof(HW_STREAM_INFORMATION));
    status = AdapterRequest(SRB_GET_STREAM_INFO, [&descriptor](HW_STREAM_REQUEST_BLOCK &srb) {
        srb.CommandData.StreamBuffer = descriptor.data();
    });
    if (!NT_SUCCESS(status)) {
        // The initialization had succeeded, so it is undone before the failure is returned.
        AdapterRequest(SRB_UNINITIALIZE_DEVICE);
        return status;
    }
    {
        const std::lock_guard lock(mutex_);
        // Moving the vector keeps its storage, so pointers into the buffer stay valid.
        descriptor_ = std::move(descriptor);
        started_ = true;
    }
    // The notice that the device is ready; the minidriver's answer is its own
    // business (it may query interfaces down its stack here).
    AdapterRequest(SRB_INITIALIZATION_COMPLETE);
    LARGE_INTEGER second;
    // Negative means relative, in units of 100 ns: 10,000,000 of them are one second. The period
    // of 1000 ms then makes each tick count as one second of a time-out.
    second.QuadPart = -10'000'000;
    KeSetTimerEx(&ticker_, second, 1000, &tickerDpc_);
    return STATUS_SUCCESS;
}

PHW_STREAM_OBJECT Adapter::OpenStream(ULONG number, KSDATAFORMAT *format, NTSTATUS &status)
{
    // One block holds the stream object and, behind it, the minidriver's aligned per-stream
    // extension. It is freed on return if the open fails.
    std::vector<uint8_t> block(sizeof(HW_STREAM_OBJECT) + init_.PerStreamExtensionSize + 16, 0);
    auto *stream = reinterpret_cast<PHW_STREAM_OBJECT>(block.data());
    stream->SizeOfThisPacket = sizeof(HW_STREAM_OBJECT);
    stream->StreamNumber = number;
    stream->HwDeviceExtension = extension_;
    const auto at = reinterpret_cast<uintptr_t>(block.data() + sizeof(HW_STREAM_OBJECT));
    stream->HwStreamExtension = reinterpret_cast<PVOID>((at + 15) & ~uintptr_t{15});
    status = AdapterRequest(SRB_OPEN_STREAM, [&](HW_STREAM_REQUEST_BLOCK &srb) {
        srb.StreamObject = stream;
        srb.CommandData.OpenFormat = format;
    });
    if (!NT_SUCCESS(status))
        return nullptr;
    const std::lock_guard lock(mutex_);
    // The move leaves the block at its address, so the pointer the minidriver already holds
    // remains good and serves as the key.
    streams_[stream] = std::move(block);
    return stream;
}

// Cancels the stream's requests, closes it, then ends what the minidriver left pending. The stream
// object is freed last, so the pointer is invalid afterwards, even if the close failed.
NTSTATUS Adapter::CloseStream(PHW_STREAM_OBJECT stream)
{
    {
        // Cancel and the completion it may cause lock mutex_ again on this thread, so it has to be
        // a recursive mutex.
        const std::lock_guard lock(mutex_);
        const std::vector<Request *> pending = pending_;
        for (Request *request : pending) {
            if (request->srb.StreamObject == stream && std::ranges::find(pending_, request) != pending_.end())
                Cancel(*request);
        }
    }
    const NTSTATUS status = AdapterRequest(SRB_CLOSE_STREAM,
                                           [stream](HW_STREAM_REQUEST_BLOCK &srb) { srb.StreamObject = stream; });
    EndPending(stream, STATUS_CANCELLED);
    const std::lock_guard lock(mutex_);
    streams_.erase(stream);
    return status;
}

// Completes requests on the minidriver's behalf with the given status. Those without a stream are
// left alone, and a null stream selects the requests of every stream.
void Adapter::EndPending(PHW_STREAM_OBJECT stream, NTSTATUS status)
{
    const std::lock_guard lock(mutex_);
    // Complete erases from pending_, so the loop needs a copy.
    const std::vector<Request *> pending = pending_;
    for (Request *request : pending) {
        if (request->srb.StreamObject == nullptr || (stream != nullptr && request->srb.StreamObject != stream))
            continue;
        request->srb.Status = status;
        Complete(&request->srb);
    }
}

void Adapter::MarkRemoved()
{
    const std::lock_guard lock(mutex_);
    removed_ = true;
}

bool Adapter::Removed() const
{
    const std::lock_guard lock(mutex_);
    return removed_;
}

void Adapter::Stop()
{
    KeCancelTimer(&ticker_);
    const std::lock_guard lock(mutex_);
    started_ = false;
}

// Returns without waiting for completion. The caller must keep the request until it is done, as
// Finish does, because the minidriver holds a pointer into it.
std::unique_ptr<Request> Adapter::StreamRequest(PHW_STREAM_OBJECT stream, SRB_COMMAND command, bool data,
                                                const std::function<void(HW_STREAM_REQUEST_BLOCK &)> &fill)
{
    auto request = std::make_unique<Request>();
    PHW_STREAM_REQUEST_BLOCK srb = Prepare(*request, command);
    srb->StreamObject = stream;
    srb->Flags = SRB_HW_FLAGS_STREAM_REQUEST | (data ? SRB_HW_FLAGS_DATA_TRANSFER : 0);
    if (fill)
        fill(*srb);
    {
        const kernel::IrqlScope passive(PASSIVE_LEVEL);
        (data ? stream->ReceiveDataPacket : stream->ReceiveControlPacket)(srb);
    }
    const std::lock_guard lock(mutex_);
    // Tick passes over the request until this is set, so no time-out can hit it while the receive
    // routine is still running.
    request->accepted = true;
    return request;
}

// Takes ownership, so the request is freed on return, after its completion.
void Adapter::Finish(std::unique_ptr<Request> request)
{
    KeWaitForSingleObject(&request->done, Executive, KernelMode, FALSE, nullptr);
}

void Adapter::Cancel(Request &request)
{
    // Held across the call, so that the ticker does not touch the request
    // at the same time; the minidriver completes it through complete().
    const std::lock_guard lock(mutex_);
    // Completion may have won the race for the lock, and then there is nothing left to cancel.
    if (request.completed || init_.HwCancelPacket == nullptr)
        return;
    const kernel::IrqlScope dispatch(DISPATCH_LEVEL);
    init_.HwCancelPacket(&request.srb);
}

// The block must be the one embedded in a Request, since the owner is computed from its address.
void Adapter::Complete(PHW_STREAM_REQUEST_BLOCK srb)
{
    Request *request = CONTAINING_RECORD(srb, Request, srb);
    {
        const std::lock_guard lock(mutex_);
        if (request->completed)
            kernel::BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "a stream request completed twice");
        request->completed = true;
        std::erase(pending_, request);
    }
    // Set last, because the waiter may free the request as soon as it wakes.
    KeSetEvent(&request->done, 0, FALSE);
}

void Adapter::SignalEvent(const GUID &set, ULONG id)
{
    const std::lock_guard lock(mutex_);
    ++signalled_[{kernel::GuidText(set), id}];
}

size_t Adapter::Signalled(const GUID &set, ULONG id) const
{
    const std::lock_guard lock(mutex_);
    const auto it = signalled_.find({kernel::GuidText(set), id});
    return it != signalled_.end() ? it->second : 0;
}

// Checks the set and id against the minidriver's event table, so an unknown event does not reach
// its routine. The routine is called directly, without a request block.
NTSTATUS Adapter::EnableEvent(const GUID &set, ULONG id, bool enable)
{
    const HW_STREAM_DESCRIPTOR *d = Descriptor();
    if (d == nullptr || d->StreamHeader.DeviceEventRoutine == nullptr)
        return STATUS_NOT_FOUND;
    const auto *sets = static_cast<const KSEVENT_SET *>(d->StreamHeader.DeviceEventsArray);
    bool known = false;
    for (ULONG i = 0; i < d->StreamHeader.NumDevEventArrayEntries; ++i) {
        if (*sets[i].Set == set) {
            for (ULONG e = 0; e < sets[i].EventsCount; ++e)
                known = known || sets[i].EventItem[e].EventId == id;
        }
    }
    if (!known)
        return STATUS_NOT_FOUND;
    // A local record that points to the caller's set, so both are valid just for the length of the
    // call.
    HW_EVENT_DESCRIPTOR event{static_cast<BOOLEAN>(enable), &set, id, nullptr, extension_};
    const kernel::IrqlScope passive(PASSIVE_LEVEL);
    return d->StreamHeader.DeviceEventRoutine(&event);
}

// Runs once a second and holds mutex_ even across the time-out handler, which may complete
// requests from inside the call.
void Adapter::Tick()
{
    const std::lock_guard lock(mutex_);
    const std::vector<Request *> pending = pending_;
    for (Request *request : pending) {
        // One that a handler before it completed may be gone.
        if (std::ranges::find(pending_, request) == pending_.end())
            continue;
        HW_STREAM_REQUEST_BLOCK &srb = request->srb;
        if (!request->accepted || srb.StreamObject == nullptr || srb.TimeoutOriginal == 0 || srb.TimeoutCounter == 0 ||
            request->completed)
            continue;
        // A counter of 15 reaches 0 on the 15th tick and calls the handler once. If it stays at 0,
        // later ticks skip the request.
        if (--srb.TimeoutCounter == 0 && init_.HwRequestTimeoutHandler != nullptr) {
            ++timeouts_;
            init_.HwRequestTimeoutHandler(&srb);
        }
    }
}

size_t Adapter::Timeouts() const
{
    const std::lock_guard lock(mutex_);
    return timeouts_;
}

void Adapter::TickDpc(PKDPC, PVOID context, PVOID, PVOID) { static_cast<Adapter *>(context)->Tick(); }

} // namespace streaming

using streaming::Adapter;

NTSTATUS StreamClassRegisterAdapter(PVOID driverObject, PVOID, HW_INITIALIZATION_DATA *data)
{
    auto *driver = static_cast<PDRIVER_OBJECT>(driverObject);
    // A larger size is accepted, but just the fields known here are copied.
    if (data == nullptr || data->HwReceivePacket == nullptr || data->HwInitializationDataSize < sizeof(*data))
        return STATUS_INVALID_PARAMETER;
    {
        const std::lock_guard lock(streaming::RegistryLock());
        streaming::Minidrivers()[driver] = *data;
    }
    driver->DriverExtension->AddDevice = streaming::AddDevice;
    // Every entry gets the pass-through first; the lines below then replace the ones handled here,
    // so the order matters.
    for (auto &dispatch : driver->MajorFunction)
        dispatch = streaming::DispatchOther;
    driver->MajorFunction[IRP_MJ_PNP] = streaming::DispatchPnp;
    driver->MajorFunction[IRP_MJ_POWER] = streaming::DispatchPower;
    driver->MajorFunction[IRP_MJ_CREATE] = streaming::DispatchFilterCreate;
    driver->MajorFunction[IRP_MJ_CLEANUP] = streaming::DispatchFilterClose;
    driver->MajorFunction[IRP_MJ_CLOSE] = streaming::DispatchFilterClose;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = streaming::DispatchFilterControl;
    return STATUS_SUCCESS;
}

// Completes an adapter request. If no adapter has the extension the request stays pending, and its
// sender goes on waiting.
void StreamClassDeviceNotification(STREAM_MINIDRIVER_DEVICE_NOTIFICATION_TYPE type, PVOID hwDeviceExtension,
                                   PHW_STREAM_REQUEST_BLOCK srb)
{
    if (type != DeviceRequestComplete)
        return;
    if (Adapter *adapter = Adapter::OfExtension(hwDeviceExtension))
        adapter->Complete(srb);
}

// Counts an event signal for the adapter; eventSet is dereferenced and must point to a GUID.
void StreamClassDeviceNotification(STREAM_MINIDRIVER_DEVICE_NOTIFICATION_TYPE type, PVOID hwDeviceExtension,
                                   const GUID *eventSet, ULONG eventId)
{
    if (type != SignalMultipleDeviceEvents && type != SignalDeviceEvent)
        return;
    if (Adapter *adapter = Adapter::OfExtension(hwDeviceExtension))
        adapter->SignalEvent(*eventSet, eventId);
}

// The adapter is found through the stream object, so the stream must still be open.
void StreamClassStreamNotification(STREAM_MINIDRIVER_STREAM_NOTIFICATION_TYPE type, PHW_STREAM_OBJECT stream,
                                   PHW_STREAM_REQUEST_BLOCK srb)
{
    if (type != StreamRequestComplete || stream == nullptr)
        return;
    if (Adapter *adapter = Adapter::OfExtension(stream->HwDeviceExtension))
        adapter->Complete(srb);
}

void StreamClassQueryMasterClockSync(HANDLE, HW_TIME_CONTEXT *time)
{
    // Both fields get the same reading, so stream time and system time have no offset. The clock
    // handle is not used.
    time->Time = KeQueryInterruptTime();
    time->SystemTime = time->Time;
}
