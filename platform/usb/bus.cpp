/*
 * Simulates a USB bus driver on the kernel machine. PlugIn makes a physical device object whose
 * extension points to a Port, and the dispatch routines hand that object's packets to the port. A
 * control, bulk or interrupt request runs from Submit through Start to the device, and back
 * through Transfer::Complete, Finish and CompleteIrp. Isochronous requests wait as jobs instead,
 * and the machine's clock serves them frame by frame through Bus::Tick. A transfer can be ended
 * from several sides, so the first to set its ended_ flag finishes it. Where both port locks are
 * needed, isoMutex_ is taken before mutex_.
 */
#include "platform/usb/bus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/power_manager.h"
#include "platform/kernel/wdm.h"
#include "platform/registry/store.h"
#include "platform/registry/value.h"

namespace usb {

namespace {

// The bus status of a transfer as the request's status.
NTSTATUS StatusOf(USBD_STATUS status)
{
    if (USBD_SUCCESS(status))
        return STATUS_SUCCESS;
    switch (status) {
    case USBD_STATUS_CANCELED: return STATUS_CANCELLED;
    case USBD_STATUS_DEVICE_GONE: return STATUS_DEVICE_NOT_CONNECTED;
    case USBD_STATUS_INVALID_URB_FUNCTION:
    case USBD_STATUS_INVALID_PARAMETER:
    case USBD_STATUS_INVALID_PIPE_HANDLE:
    case USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR: return STATUS_INVALID_PARAMETER;
    // Other failures, a stall or missing bandwidth among them, share one status; the URB's own
    // status tells them apart.
    default: return STATUS_UNSUCCESSFUL;
    }
}

// The extension holds a bare pointer written by PlugIn. The bus's ports_ map owns the port, so the
// pointer is good until the port is retired.
Port *PortOf(PDEVICE_OBJECT device) { return *static_cast<Port **>(device->DeviceExtension); }

} // namespace

// One plugged-in device as the driver stack sees it: its pipes, its transfers, its power state and
// the faults a test has injected. The public state is read and changed by Bus as well, under
// mutex_.
class Port {
public:
    Port(Bus &bus, std::unique_ptr<Device> device, PortOptions options)
        : bus_(bus), device_(std::move(device)), options_(options)
    {
    }

    NTSTATUS Submit(PIRP irp);
    NTSTATUS Pnp(PIRP irp);
    NTSTATUS Power(PIRP irp);
    void Finish(Transfer &t, USBD_STATUS status, size_t length, std::optional<NTSTATUS> ntStatus);
    bool Wake();
    void EndAll();
    void Tick(LONGLONG now);

    Bus &bus_;
    std::unique_ptr<Device> device_;
    PortOptions options_;
    PDEVICE_OBJECT pdo_ = nullptr;

    mutable std::mutex mutex_;
    // Set by Bus::PullOut. From then on URBs are refused, and the next remove request deletes the
    // device object.
    bool gone_ = false;
    // Cleared by Bus::DisablePort and set again by a port reset.
    bool enabled_ = true;
    // One endpoint of a selected interface. The object's address is the pipe handle that the
    // client gets.
    struct Pipe {
        UCHAR address;
        USBD_PIPE_TYPE type;
        USHORT maxPacket;
        UCHAR interfaceNumber;
        // A stall halts the endpoint: its transfers fail until a reset of
        // the pipe clears it (an abort does not).
        bool halted = false;
    };
    // Held by pointer so that a Pipe keeps its address, and so its handle, when the vector grows
    // or loses other entries.
    std::vector<std::unique_ptr<Pipe>> pipes_;
    // Control, bulk and interrupt transfers not yet finished. The shared pointers keep a transfer
    // alive while the device works on it; isochronous requests are in isoJobs_ instead.
    std::vector<std::shared_ptr<Transfer>> inFlight_;
    // Packets that are finished, with their status stored, but kept back until Bus::Release
    // completes them.
    std::deque<PIRP> held_;
    // A fault and the number of matching requests still to come before it strikes; the count is
    // not used when the fault's nth is 0.
    struct PendingFault {
        Fault fault;
        int remaining;
    };
    std::vector<PendingFault> faults_;
    std::map<USHORT, size_t> urbs_;
    // The one wait-wake packet the port can hold; null when there is none.
    PIRP waitWake_ = nullptr;
    DEVICE_POWER_STATE power_ = PowerDeviceD0;
    // How often the device entered D1, D2 and D3, at index 0, 1 and 2.
    ULONG sequence_[3] = {0, 0, 0};
    // The selected configuration as the device sent it, and each
    // interface's setting.
    std::vector<uint8_t> configuration_;
    std::map<UCHAR, UCHAR> settings_;
    IsochronousStatistics statistics_;
    size_t portResets_ = 0;

private:
    // An isochronous transfer waiting for its frames.
    struct IsoJob {
        PIRP irp;
        PURB urb;
        Pipe *pipe;
        // Packet i of the transfer belongs to frame start + i.
        uint32_t start;
        uint32_t filled; // packets served so far
        // Bit i makes packet i fail; packets from 64 on cannot be chosen.
        uint64_t failMask;
        USBD_STATUS failStatus;
        // Held by a fault: covers no frame, ends only by a cancel, an abort
        // or the removal.
        bool held = false;
    };
    // A streaming pipe: the next frame to serve and the next to schedule.
    struct IsoStream {
        // The clock moves served, and queued transfers move next. When the client falls behind,
        // served overtakes next.
        uint32_t served;
        uint32_t next;
    };

    void CompleteIrp(PIRP irp, NTSTATUS status);
    std::shared_ptr<Transfer> MakeTransfer(PIRP irp, PURB urb, Transfer::Kind kind, UCHAR endpoint, bool in,
                                           PVOID buffer, PMDL mdl, ULONG length, ULONG flags);
    std::optional<Fault> TakeFault(USHORT function, UCHAR endpoint);
    void Start(const std::shared_ptr<Transfer> &t, USHORT function, bool toDevice);
    USBD_STATUS SelectConfiguration(PURB urb);
    USBD_STATUS SelectInterface(PURB urb);
    USBD_STATUS FillInterface(PUSB_CONFIGURATION_DESCRIPTOR configuration, PUSBD_INTERFACE_INFORMATION info,
                              std::vector<std::unique_ptr<Pipe>> &pipes, size_t &bandwidth);
    size_t BandwidthWithout(UCHAR interfaceNumber) const;
    Pipe *FindPipe(USBD_PIPE_HANDLE handle) const;
    Pipe *PipeOfEndpoint(UCHAR address) const;
    void SubmitIsochronous(PIRP irp, PURB urb);
    // Ends the transfers of a pipe (all pipes: none) with a status; under
    // both locks, the packets to complete returned.
    std::vector<PIRP> TakeTransfers(const Pipe *pipe, USBD_STATUS status,
                                    std::vector<std::shared_ptr<Transfer>> &ended);
    void EndTransfers(const Pipe *pipe, USBD_STATUS status);
    NTSTATUS PortRequest(PIRP irp, ULONG code);
    // The clock counts 100-ns units and a frame lasts 1 ms, hence the 10000: a time of 1234567
    // lies in frame 123.
    static uint32_t FrameOf(LONGLONG now) { return static_cast<uint32_t>(now / 10000); }
    static void CancelTransfer(PDEVICE_OBJECT device, PIRP irp);
    static void CancelWake(PDEVICE_OBJECT device, PIRP irp);

    // Taken before mutex_ by whatever touches isochronous buffers, so that
    // the device's packets are served in frame order and no buffer is
    // written after its transfer ended.
    std::mutex isoMutex_;
    // Entries are added and removed with both locks held, so Tick may walk the list under
    // isoMutex_ alone.
    std::vector<IsoJob> isoJobs_;
    // Changed under both locks like the jobs. Map entries do not move, which lets Tick keep
    // pointers to them after it releases mutex_.
    std::map<Pipe *, IsoStream> streams_;
};

bool Transfer::Complete(USBD_STATUS status, size_t length)
{
    // The device, a cancel, an abort and the removal compete here. The first sets the flag and
    // finishes the transfer; a later caller gets false and touches nothing.
    if (ended_.exchange(true))
        return false;
    port_->Finish(*this, status, length, std::nullopt);
    return true;
}

// Hands a finished packet back in the way the port's completion mode asks for: kept for Release,
// posted to the scheduler, or completed on the spot. Call it without mutex_, which it takes
// itself.
void Port::CompleteIrp(PIRP irp, NTSTATUS status)
{
    irp->IoStatus.Status = status;
    // Stays zero for transfers too: their length is reported in the URB.
    irp->IoStatus.Information = 0;
    Completion mode;
    {
        const std::lock_guard lock(mutex_);
        mode = options_.completion;
        if (mode == Completion::Held) {
            held_.push_back(irp);
            return;
        }
    }
    if (mode == Completion::Deferred) {
        // The posted work captures the packet alone, so it does not depend on the port still being
        // there.
        kernel::Machine::Current().scheduler().Post("usb completion", DISPATCH_LEVEL,
                                                    [irp] { IoCompleteRequest(irp, IO_NO_INCREMENT); });
        return;
    }
    // As the host controller's completion, at dispatch level.
    const kernel::IrqlScope irql(std::max(KeGetCurrentIrql(), DISPATCH_LEVEL));
    // A completion routine may send the next request from inside this call, so mutex_ has been
    // released by now.
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

// Ends a transfer whose ended_ flag the caller has just set, so it runs once per transfer. The
// status given in ntStatus, if there is one, goes into the packet in place of the one derived from
// the bus status.
void Port::Finish(Transfer &t, USBD_STATUS status, size_t length, std::optional<NTSTATUS> ntStatus)
{
    {
        // Whoever ended the transfer (its end, a cancel, an abort or the
        // removal) completes its packet; the cancel routine goes first.
        IoSetCancelRoutine(t.irp_, nullptr);
        const std::lock_guard lock(mutex_);
        // This drops the port's own reference, and t is used further down, so the caller must
        // still hold one.
        std::erase_if(inFlight_, [&](const std::shared_ptr<Transfer> &p) { return p.get() == &t; });
    }
    // A device may claim more than the buffer takes; the client is told no more than fits.
    length = std::min(length, t.data_.size());
    // A short bulk or interrupt read is an error unless the client allowed it. With 512 bytes
    // asked and 100 delivered, the URB ends with USBD_STATUS_DATA_UNDERRUN but still reports the
    // 100 bytes.
    if (USBD_SUCCESS(status) && t.in_ && length < t.data_.size() && !(t.flags_ & USBD_SHORT_TRANSFER_OK) &&
        t.urb_->UrbHeader.Function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER)
        status = USBD_STATUS_DATA_UNDERRUN;
    PURB urb = t.urb_;
    urb->UrbHeader.Status = status;
    // The length has its own place in the URB of each kind of transfer.
    switch (urb->UrbHeader.Function) {
    case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE:
        urb->UrbControlDescriptorRequest.TransferBufferLength = static_cast<ULONG>(length);
        break;
    case URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER:
        urb->UrbBulkOrInterruptTransfer.TransferBufferLength = static_cast<ULONG>(length);
        break;
    case URB_FUNCTION_VENDOR_DEVICE:
        urb->UrbControlVendorClassRequest.TransferBufferLength = static_cast<ULONG>(length);
        break;
    default: break;
    }
    CompleteIrp(t.irp_, ntStatus.value_or(StatusOf(status)));
}

// Returns null when the MDL is shorter than the length, or when there is a length but no buffer;
// Submit turns that into an invalid-parameter answer. No buffer with a length of 0 is valid, as
// for a control request without data.
std::shared_ptr<Transfer> Port::MakeTransfer(PIRP irp, PURB urb, Transfer::Kind kind, UCHAR endpoint, bool in,
                                             PVOID buffer, PMDL mdl, ULONG length, ULONG flags)
{
    if (mdl != nullptr) {
        if (MmGetMdlByteCount(mdl) < length)
            return nullptr;
        // An MDL wins over a plain buffer pointer when the URB carries both.
        buffer = MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority);
    }
    if (buffer == nullptr && length > 0)
        return nullptr;
    std::shared_ptr<Transfer> t(new Transfer);
    t->kind_ = kind;
    t->endpoint_ = endpoint;
    t->in_ = in;
    // A view of the client's own memory, good only until the packet is completed.
    t->data_ = std::span<uint8_t>(static_cast<uint8_t *>(buffer), length);
    t->port_ = this;
    t->irp_ = irp;
    t->urb_ = urb;
    t->flags_ = flags;
    return t;
}

// Looks for a fault to apply to this request, in the order of injection. A fault without a
// function or an endpoint matches any. Matching faults passed on the way are counted down, so one
// request can bring several of them closer, but it takes at most one.
std::optional<Fault> Port::TakeFault(USHORT function, UCHAR endpoint)
{
    const std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        const Fault &f = it->fault;
        if ((f.function && *f.function != function) || (f.endpoint && *f.endpoint != endpoint))
            continue;
        // With nth 0 the fault strikes each matching request and stays in the list.
        if (f.nth == 0)
            return f;
        // With nth 3 the count goes 3, 2, 1, 0: two requests pass, the third is struck, and the
        // fault is gone afterwards.
        if (--it->remaining > 0)
            continue;
        const Fault taken = f;
        faults_.erase(it);
        return taken;
    }
    return std::nullopt;
}

// A fault answers instead of the device; otherwise the device gets the
// transfer, or the bus answers a descriptor request from it.
void Port::Start(const std::shared_ptr<Transfer> &t, USHORT function, bool toDevice)
{
    {
        const std::lock_guard lock(mutex_);
        // Listed before the cancel routine is set, because CancelTransfer finds the transfer
        // through this list.
        inFlight_.push_back(t);
    }
    IoSetCancelRoutine(t->irp_, CancelTransfer);
    // A cancel that came before the routine was set called nothing. Getting the routine back shows
    // that it has not run, so the transfer is ended here; null means that CancelTransfer has it.
    if (t->irp_->Cancel && IoSetCancelRoutine(t->irp_, nullptr) != nullptr) {
        if (!t->ended_.exchange(true))
            Finish(*t, USBD_STATUS_CANCELED, 0, STATUS_CANCELLED);
        return;
    }
    // Taken after the cancel check, so that a request ended there does not use up a fault.
    const auto fault = TakeFault(function, t->endpoint_);
    bool halted = false;
    // Control transfers have no Pipe to halt: a stall fault on one fails that transfer and leaves
    // later ones alone.
    if (t->kind_ != Transfer::Kind::Control) {
        const std::lock_guard lock(mutex_);
        if (Pipe *pipe = PipeOfEndpoint(t->endpoint_)) {
            // The halt stays for later transfers until a pipe reset, and the transfer that caused
            // it fails as well.
            pipe->halted = pipe->halted || (fault && fault->action == Fault::Action::Stall);
            halted = pipe->halted;
        }
    }
    if (halted || fault) {
        // The transfer stays in flight with its cancel routine set, until a cancel, an abort or
        // reset of its pipe, or the removal ends it. On a halted pipe the stall goes first.
        if (fault && fault->action == Fault::Action::Hold && !halted)
            return;
        // A cancel or an abort may have ended the transfer since it was listed.
        if (t->ended_.exchange(true))
            return;
        if (halted || fault->action == Fault::Action::Stall)
            Finish(*t, USBD_STATUS_STALL_PID, 0, STATUS_UNSUCCESSFUL);
        else
            Finish(*t, fault->usbdStatus, fault->length, fault->status);
        return;
    }
    if (toDevice) {
        // From here the device ends the transfer through Complete, unless a cancel, an abort or
        // the removal is quicker.
        device_->OnTransfer(t);
        return;
    }
    const auto &r = t->urb_->UrbControlDescriptorRequest;
    const std::vector<uint8_t> bytes = device_->Descriptor(r.DescriptorType, r.Index);
    // No bytes means that the device lacks this descriptor, and a real device answers that with a
    // stall.
    if (bytes.empty()) {
        t->Complete(USBD_STATUS_STALL_PID, 0);
        return;
    }
    // The first bytes only, as many as were asked for.
    const size_t n = std::min(bytes.size(), t->data_.size());
    std::memcpy(t->data_.data(), bytes.data(), n);
    t->Complete(USBD_STATUS_SUCCESS, n);
}

// Fills the information of one interface setting from the configuration:
// its pipes, in the descriptor's order, and the isochronous bytes a frame
// they take.
USBD_STATUS Port::FillInterface(PUSB_CONFIGURATION_DESCRIPTOR configuration, PUSBD_INTERFACE_INFORMATION i,
                                std::vector<std::unique_ptr<Pipe>> &pipes, size_t &bandwidth)
{
    PUSB_INTERFACE_DESCRIPTOR d = USBD_ParseConfigurationDescriptorEx(configuration, configuration, i->InterfaceNumber,
                                                                      i->AlternateSetting, -1, -1, -1);
    if (d == nullptr)
        return USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR;
    // The interface's endpoints follow it, up to the next interface.
    const ULONG total = configuration->wTotalLength;
    UCHAR *at = reinterpret_cast<UCHAR *>(d) + d->bLength;
    ULONG filled = 0;
    bandwidth = 0;
    // The caller says how many pipes it has room for. Fewer endpoints than that is an error; with
    // more, the first ones are taken.
    while (filled < i->NumberOfPipes) {
        auto *e = reinterpret_cast<PUSB_ENDPOINT_DESCRIPTOR>(USBD_ParseDescriptors(configuration, total, at, -1));
        if (e == nullptr || e->bDescriptorType == USB_INTERFACE_DESCRIPTOR_TYPE)
            return USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR;
        // Moved on before the type is checked, so that descriptors other than endpoints are
        // stepped over.
        at = reinterpret_cast<UCHAR *>(e) + e->bLength;
        if (e->bDescriptorType != USB_ENDPOINT_DESCRIPTOR_TYPE || e->bLength < sizeof(USB_ENDPOINT_DESCRIPTOR))
            continue;
        USBD_PIPE_INFORMATION &p = i->Pipes[filled++];
        p.EndpointAddress = e->bEndpointAddress;
        p.MaximumPacketSize = e->wMaxPacketSize;
        p.Interval = e->bInterval;
        p.PipeType = static_cast<USBD_PIPE_TYPE>(e->bmAttributes & USB_ENDPOINT_TYPE_MASK);
        // A limit that the caller set is kept; zero asks for the default.
        if (p.MaximumTransferSize == 0)
            p.MaximumTransferSize = USBD_DEFAULT_MAXIMUM_TRANSFER_SIZE;
        // Each isochronous pipe reserves its largest packet in every frame: two of them with 512
        // and 256 bytes take 768. Bulk and interrupt pipes count for nothing here.
        if (p.PipeType == UsbdPipeTypeIsochronous)
            bandwidth += p.MaximumPacketSize;
        // Collected in the caller's list, not in pipes_, so a selection that fails later leaves
        // the port's pipes as they were.
        pipes.push_back(
            std::make_unique<Pipe>(Pipe{p.EndpointAddress, p.PipeType, p.MaximumPacketSize, i->InterfaceNumber}));
        // The address stays the same when the unique_ptr is later moved into pipes_, so the handle
        // remains good.
        p.PipeHandle = pipes.back().get();
    }
    i->Class = d->bInterfaceClass;
    i->SubClass = d->bInterfaceSubClass;
    i->Protocol = d->bInterfaceProtocol;
    i->InterfaceHandle = d;
    return USBD_STATUS_SUCCESS;
}

// The isochronous bytes a frame of the other interfaces. With a budget of 1000, and 300 bytes used
// elsewhere, an interface may go from 600 to 700 bytes, since its own former share is not counted.
// The caller holds mutex_.
size_t Port::BandwidthWithout(UCHAR interfaceNumber) const
{
    size_t bytes = 0;
    for (const auto &p : pipes_) {
        if (p->type == UsbdPipeTypeIsochronous && p->interfaceNumber != interfaceNumber)
            bytes += p->maxPacket;
    }
    return bytes;
}

// Checks the whole request and builds its pipes before it changes the port, so an error leaves the
// former configuration running. The URB carries one interface record after another behind its
// header, each with its own length.
USBD_STATUS Port::SelectConfiguration(PURB urb)
{
    URB_SELECT_CONFIGURATION &select = urb->UrbSelectConfiguration;
    PUSB_CONFIGURATION_DESCRIPTOR configuration = select.ConfigurationDescriptor;
    std::vector<std::unique_ptr<Pipe>> pipes;
    // No descriptor means unconfigure: the transfers end, the pipes go, and the device is told
    // configuration 0.
    if (configuration == nullptr) {
        EndTransfers(nullptr, USBD_STATUS_CANCELED);
        const std::lock_guard lock(mutex_);
        pipes_.clear();
        configuration_.clear();
        settings_.clear();
        device_->Configured(0);
        return USBD_STATUS_SUCCESS;
    }
    if (configuration->bLength < sizeof(USB_CONFIGURATION_DESCRIPTOR) ||
        configuration->wTotalLength < sizeof(USB_CONFIGURATION_DESCRIPTOR))
        return USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR;
    auto *info = reinterpret_cast<UCHAR *>(&select.Interface);
    const auto *end = reinterpret_cast<UCHAR *>(urb) + select.Hdr.Length;
    size_t bandwidth = 0;
    std::map<UCHAR, UCHAR> settings;
    // Goes on while at least the fixed part of a record, up to its Pipes, can still lie inside the
    // URB.
    while (end - info >= static_cast<ptrdiff_t>(offsetof(USBD_INTERFACE_INFORMATION, Pipes))) {
        auto *i = reinterpret_cast<PUSBD_INTERFACE_INFORMATION>(info);
        // An interface without endpoints needs no more than the fixed part.
        const size_t needed = i->NumberOfPipes == 0 ? offsetof(USBD_INTERFACE_INFORMATION, Pipes)
                                                    : GET_USBD_INTERFACE_SIZE(i->NumberOfPipes);
        // Checked before FillInterface writes to Pipes, so that it stays inside the record. The
        // minimum length also makes sure that the loop moves forward.
        if (i->Length < offsetof(USBD_INTERFACE_INFORMATION, Pipes) || i->Length > end - info || i->Length < needed)
            return USBD_STATUS_INVALID_PARAMETER;
        size_t bytes = 0;
        if (const USBD_STATUS status = FillInterface(configuration, i, pipes, bytes); !USBD_SUCCESS(status))
            return status;
        bandwidth += bytes;
        settings[i->InterfaceNumber] = i->AlternateSetting;
        info += i->Length;
    }
    // Checked over the sum, since the interfaces of a configuration are active together.
    if (bandwidth > options_.isochronousBudget)
        return USBD_STATUS_NO_BANDWIDTH;
    select.ConfigurationHandle = configuration;
    // The running transfers refer to the old pipes, so they end before those are destroyed.
    // EndTransfers takes both locks itself, which is why mutex_ is not held yet.
    EndTransfers(nullptr, USBD_STATUS_CANCELED);
    const auto *bytes = reinterpret_cast<const uint8_t *>(configuration);
    const std::lock_guard lock(mutex_);
    pipes_ = std::move(pipes);
    configuration_.assign(bytes, bytes + configuration->wTotalLength);
    settings_ = std::move(settings);
    // The device hears of the configuration first, then of each interface. mutex_ is held during
    // these calls, so the device must not complete a transfer from within them: Finish would wait
    // for the same lock.
    device_->Configured(configuration->bConfigurationValue);
    for (const auto &[number, setting] : settings_)
        device_->InterfaceSelected(number, setting);
    return USBD_STATUS_SUCCESS;
}

// Changes one interface to another setting: its pipes are replaced and those of the other
// interfaces stay. As with a configuration, the checks come before the first change to the port.
USBD_STATUS Port::SelectInterface(PURB urb)
{
    URB_SELECT_INTERFACE &select = urb->UrbSelectInterface;
    PUSBD_INTERFACE_INFORMATION i = &select.Interface;
    // For a URB shorter than its header this wraps to a huge value, but the first test below
    // rejects such a URB before room is looked at.
    const size_t room = select.Hdr.Length - offsetof(URB_SELECT_INTERFACE, Interface);
    if (select.Hdr.Length < sizeof(URB_SELECT_INTERFACE) - sizeof(USBD_PIPE_INFORMATION) || i->Length > room ||
        i->Length < GET_USBD_INTERFACE_SIZE(i->NumberOfPipes))
        return USBD_STATUS_INVALID_PARAMETER;
    std::vector<uint8_t> copy;
    {
        const std::lock_guard lock(mutex_);
        if (configuration_.empty() || select.ConfigurationHandle == nullptr)
            return USBD_STATUS_INVALID_PARAMETER;
        // Copied so that the descriptors can be parsed without holding the lock.
        copy = configuration_;
    }
    // The handle names the caller's configuration; the pipes come from the
    // port's own copy of it, and the interface handle points there too.
    auto *configuration = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(copy.data());
    std::vector<std::unique_ptr<Pipe>> pipes;
    size_t bytes = 0;
    if (const USBD_STATUS status = FillInterface(configuration, i, pipes, bytes); !USBD_SUCCESS(status))
        return status;
    {
        const std::lock_guard lock(mutex_);
        // The new setting takes the place of the old one, so the interface's present share is left
        // out of the sum.
        if (bytes + BandwidthWithout(i->InterfaceNumber) > options_.isochronousBudget)
            return USBD_STATUS_NO_BANDWIDTH;
    }
    // What ran on the interface's former pipes ends with them.
    std::vector<const Pipe *> former;
    {
        const std::lock_guard lock(mutex_);
        // Collected first and ended after the lock is released, because EndTransfers takes mutex_
        // itself.
        for (const auto &p : pipes_) {
            if (p->interfaceNumber == i->InterfaceNumber)
                former.push_back(p.get());
        }
    }
    for (const Pipe *p : former)
        EndTransfers(p, USBD_STATUS_CANCELED);
    const std::lock_guard lock(mutex_);
    // FillInterface pointed the handle into the local copy, which is freed when this method
    // returns.
    i->InterfaceHandle = nullptr;
    // From here on the former handles are unknown to FindPipe and requests that use them are
    // refused.
    std::erase_if(pipes_, [&](const std::unique_ptr<Pipe> &p) { return p->interfaceNumber == i->InterfaceNumber; });
    for (auto &p : pipes)
        pipes_.push_back(std::move(p));
    settings_[i->InterfaceNumber] = i->AlternateSetting;
    device_->InterfaceSelected(i->InterfaceNumber, i->AlternateSetting);
    return USBD_STATUS_SUCCESS;
}

// Finds a pipe by its endpoint address, direction bit included. The caller holds mutex_.
Port::Pipe *Port::PipeOfEndpoint(UCHAR address) const
{
    for (const auto &p : pipes_) {
        if (p->address == address)
            return p.get();
    }
    return nullptr;
}

// Compares the handle with the addresses of the present pipes and does not read through it, so a
// stale handle simply gives null. The caller holds mutex_.
Port::Pipe *Port::FindPipe(USBD_PIPE_HANDLE handle) const
{
    for (const auto &p : pipes_) {
        if (p.get() == handle)
            return p.get();
    }
    return nullptr;
}

// Takes an internal device control. It returns STATUS_PENDING on every path, and the real result
// arrives with the packet's completion, even for requests that are answered here and now. URB
// requests put their bus status into the URB as well.
NTSTATUS Port::Submit(PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    // Marked before anything can complete the packet, which may happen before this method returns.
    IoMarkIrpPending(irp);
    const ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
    // Answered ahead of the checks below, since a reset is what brings a disabled port back.
    if (code == IOCTL_INTERNAL_USB_GET_PORT_STATUS || code == IOCTL_INTERNAL_USB_RESET_PORT) {
        CompleteIrp(irp, PortRequest(irp, code));
        return STATUS_PENDING;
    }
    auto *urb = static_cast<PURB>(stack->Parameters.Others.Argument1);
    if (code != IOCTL_INTERNAL_USB_SUBMIT_URB || urb == nullptr) {
        CompleteIrp(irp, STATUS_INVALID_PARAMETER);
        return STATUS_PENDING;
    }
    const USHORT function = urb->UrbHeader.Function;
    bool gone;
    bool enabled;
    {
        const std::lock_guard lock(mutex_);
        // Counts requests as they arrive, those refused below included.
        ++urbs_[function];
        gone = gone_;
        enabled = enabled_;
    }
    if (gone) {
        urb->UrbHeader.Status = USBD_STATUS_DEVICE_GONE;
        CompleteIrp(irp, STATUS_DEVICE_NOT_CONNECTED);
        return STATUS_PENDING;
    }
    // Stays so until the client resets the port.
    if (!enabled) {
        urb->UrbHeader.Status = USBD_STATUS_DEV_NOT_RESPONDING;
        CompleteIrp(irp, STATUS_UNSUCCESSFUL);
        return STATUS_PENDING;
    }
    std::shared_ptr<Transfer> t;
    bool toDevice = true;
    switch (function) {
    case URB_FUNCTION_SELECT_CONFIGURATION:
    case URB_FUNCTION_SELECT_INTERFACE: {
        const USBD_STATUS status = function == URB_FUNCTION_SELECT_CONFIGURATION ? SelectConfiguration(urb)
                                                                                 : SelectInterface(urb);
        urb->UrbHeader.Status = status;
        CompleteIrp(irp, StatusOf(status));
        return STATUS_PENDING;
    }
    case URB_FUNCTION_ABORT_PIPE:
    case URB_FUNCTION_RESET_PIPE: {
        Pipe *pipe;
        {
            const std::lock_guard lock(mutex_);
            pipe = FindPipe(urb->UrbPipeRequest.PipeHandle);
            if (pipe != nullptr && function == URB_FUNCTION_RESET_PIPE)
                pipe->halted = false;
        }
        // Both end what the pipe carries; only a reset clears a halt.
        if (pipe != nullptr)
            EndTransfers(pipe, USBD_STATUS_CANCELED);
        urb->UrbHeader.Status = pipe != nullptr ? USBD_STATUS_SUCCESS : USBD_STATUS_INVALID_PIPE_HANDLE;
        CompleteIrp(irp, pipe != nullptr ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER);
        return STATUS_PENDING;
    }
    // Isochronous requests do not become Transfer objects; SubmitIsochronous completes or queues
    // the packet itself.
    case URB_FUNCTION_ISOCH_TRANSFER: SubmitIsochronous(irp, urb); return STATUS_PENDING;
    case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE: {
        const auto &r = urb->UrbControlDescriptorRequest;
        t = MakeTransfer(irp, urb, Transfer::Kind::Control, 0, true, r.TransferBuffer, r.TransferBufferMDL,
                         r.TransferBufferLength, USBD_SHORT_TRANSFER_OK);
        // The setup packet of a standard GET_DESCRIPTOR request, from device to host. The value
        // holds the type in its high byte and the index in its low one: type 1, index 0 gives
        // 0x0100.
        if (t)
            t->setup_ = {0x80, 0x06, static_cast<uint16_t>(r.DescriptorType << 8 | r.Index), r.LanguageId,
                         static_cast<uint16_t>(r.TransferBufferLength)};
        // The bus fetches the bytes through Device::Descriptor in Start, so the device does not
        // see this as a transfer.
        toDevice = false;
        break;
    }
    case URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER: {
        const auto &r = urb->UrbBulkOrInterruptTransfer;
        Pipe *pipe = nullptr;
        {
            const std::lock_guard lock(mutex_);
            pipe = FindPipe(r.PipeHandle);
        }
        if (pipe == nullptr || (pipe->type != UsbdPipeTypeBulk && pipe->type != UsbdPipeTypeInterrupt)) {
            urb->UrbHeader.Status = USBD_STATUS_INVALID_PIPE_HANDLE;
            CompleteIrp(irp, STATUS_INVALID_PARAMETER);
            return STATUS_PENDING;
        }
        // The direction comes from the URB's flags and the endpoint from the pipe.
        t = MakeTransfer(irp, urb, pipe->type == UsbdPipeTypeBulk ? Transfer::Kind::Bulk : Transfer::Kind::Interrupt,
                         pipe->address, (r.TransferFlags & USBD_TRANSFER_DIRECTION_IN) != 0, r.TransferBuffer,
                         r.TransferBufferMDL, r.TransferBufferLength, r.TransferFlags);
        break;
    }
    case URB_FUNCTION_VENDOR_DEVICE: {
        const auto &r = urb->UrbControlVendorClassRequest;
        const bool in = (r.TransferFlags & USBD_TRANSFER_DIRECTION_IN) != 0;
        t = MakeTransfer(irp, urb, Transfer::Kind::Control, 0, in, r.TransferBuffer, r.TransferBufferMDL,
                         r.TransferBufferLength, r.TransferFlags);
        // The request type is vendor, addressed to the device, with the top bit set for a read:
        // 0xC0 in, 0x40 out.
        if (t)
            t->setup_ = {static_cast<uint8_t>(0x40 | (in ? 0x80 : 0)), r.Request, r.Value, r.Index,
                         static_cast<uint16_t>(r.TransferBufferLength)};
        break;
    }
    default:
        urb->UrbHeader.Status = USBD_STATUS_INVALID_URB_FUNCTION;
        CompleteIrp(irp, STATUS_INVALID_PARAMETER);
        return STATUS_PENDING;
    }
    // MakeTransfer found no usable buffer for the length.
    if (!t) {
        urb->UrbHeader.Status = USBD_STATUS_INVALID_PARAMETER;
        CompleteIrp(irp, STATUS_INVALID_PARAMETER);
        return STATUS_PENDING;
    }
    Start(t, function, toDevice);
    return STATUS_PENDING;
}

// Checks an isochronous read, gives it its frames and queues it for Tick. isoMutex_ is held from
// beginning to end, so no frame is served between choosing the start frame and listing the job.
void Port::SubmitIsochronous(PIRP irp, PURB urb)
{
    URB_ISOCH_TRANSFER &r = urb->UrbIsochronousTransfer;
    const auto fail = [&](USBD_STATUS status, NTSTATUS ntStatus) {
        r.Hdr.Status = status;
        CompleteIrp(irp, ntStatus);
    };
    const std::lock_guard iso(isoMutex_);
    Pipe *pipe;
    {
        const std::lock_guard lock(mutex_);
        pipe = FindPipe(r.PipeHandle);
    }
    // Isochronous transfers run from the device to the host only; the endpoint's direction bit
    // must be set.
    if (pipe == nullptr || pipe->type != UsbdPipeTypeIsochronous || !(pipe->address & USB_ENDPOINT_DIRECTION_MASK))
        return fail(USBD_STATUS_INVALID_PIPE_HANDLE, STATUS_INVALID_PARAMETER);
    void *buffer = r.TransferBufferMDL != nullptr
                       ? MmGetSystemAddressForMdlSafe(r.TransferBufferMDL, NormalPagePriority)
                       : r.TransferBuffer;
    const ULONG n = r.NumberOfPackets;
    // The URB must be long enough for n packet entries before the loop below may read them.
    bool valid = n > 0 && n <= USBD_MAXIMUM_ISO_PACKETS && r.Hdr.Length >= GET_ISO_URB_SIZE(n) && buffer != nullptr;
    for (ULONG i = 0; valid && i < n; ++i) {
        // A packet's room runs from its offset to the next one's, and the last packet's to the end
        // of the buffer. Offsets 0, 512 and 1024 with a length of 1536 make three rooms of 512
        // bytes. An offset that goes backwards or past the end is refused.
        const ULONG end = i + 1 < n ? r.IsoPacket[i + 1].Offset : r.TransferBufferLength;
        valid = r.IsoPacket[i].Offset <= end && end <= r.TransferBufferLength;
    }
    if (!valid)
        return fail(USBD_STATUS_INVALID_PARAMETER, STATUS_INVALID_PARAMETER);
    IsoJob job{irp, urb, pipe, 0, 0, 0, USBD_STATUS_SUCCESS};
    const auto fault = TakeFault(URB_FUNCTION_ISOCH_TRANSFER, pipe->address);
    bool halted;
    {
        const std::lock_guard lock(mutex_);
        // As in Start, the halt stays until a pipe reset, and this request fails with it.
        pipe->halted = pipe->halted || (fault && fault->action == Fault::Action::Stall);
        halted = pipe->halted;
    }
    if (halted)
        return fail(USBD_STATUS_STALL_PID, STATUS_UNSUCCESSFUL);
    if (fault) {
        switch (fault->action) {
        case Fault::Action::Hold: job.held = true; break;
        case Fault::Action::Stall: return; // halted above
        case Fault::Action::Fail: return fail(fault->usbdStatus, fault->status);
        case Fault::Action::FailPackets:
            // The transfer runs normally and Tick fails the chosen packets: a mask of 5 means
            // packets 0 and 2.
            job.failMask = fault->packets;
            job.failStatus = fault->usbdStatus;
            break;
        }
    }
    IoSetCancelRoutine(irp, CancelTransfer);
    // The same check as in Start. A CancelTransfer that already has the routine waits for
    // isoMutex_, which is held here, before it looks for the job.
    if (irp->Cancel && IoSetCancelRoutine(irp, nullptr) != nullptr)
        return fail(USBD_STATUS_CANCELED, STATUS_CANCELLED);
    // Queued without frames and without moving the stream, so later transfers are scheduled as if
    // it were not there.
    if (job.held) {
        const std::lock_guard lock(mutex_);
        isoJobs_.push_back(job);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        const uint32_t frame = FrameOf(kernel::Machine::Current().clock().Now());
        // An idle pipe starts streaming with the next frame.
        IsoStream &stream = streams_.try_emplace(pipe, IsoStream{frame + 1, frame + 1}).first->second;
        // When nothing was queued in time, served has passed next. With next at 110 and served at
        // 115, the transfer can start at 115 at the earliest.
        const uint32_t earliest = std::max(stream.next, stream.served);
        // Without the flag the client names the frame itself. A frame later than the earliest
        // leaves a gap, whose frames Tick counts as lost.
        job.start = (r.TransferFlags & USBD_START_ISO_TRANSFER_ASAP) ? earliest : r.StartFrame;
        if (job.start >= earliest) {
            r.StartFrame = job.start;
            // The following transfer joins on directly: a start at 115 with 8 packets makes 123
            // the next frame.
            stream.next = job.start + n;
            isoJobs_.push_back(job);
            return;
        }
    }
    // A start frame the pipe has passed.
    if (IoSetCancelRoutine(irp, nullptr) != nullptr)
        fail(USBD_STATUS_ISO_NOT_ACCESSED_LATE, STATUS_UNSUCCESSFUL);
}

// Brings the port's streams up to the given time. The first pass serves the frames that have
// passed since the last call; the second takes out the transfers whose packets are all served. A
// clock that jumps 10 ms has ten frames served in one call.
void Port::Tick(LONGLONG now)
{
    const uint32_t frame = FrameOf(now);
    std::vector<PIRP> done;
    {
        const std::lock_guard iso(isoMutex_);
        std::vector<std::pair<Pipe *, IsoStream *>> streaming;
        {
            const std::lock_guard lock(mutex_);
            // Collected so that mutex_ is free while the device is called. isoMutex_ stays held
            // and keeps the entries in place.
            for (auto &[pipe, stream] : streams_)
                streaming.emplace_back(pipe, &stream);
        }
        std::vector<uint8_t> lost;
        for (auto &[pipe, stream] : streaming) {
            // The current frame is not over yet and waits for a later tick.
            for (; stream->served < frame; ++stream->served) {
                const uint32_t f = stream->served;
                IsoJob *job = nullptr;
                for (IsoJob &j : isoJobs_) {
                    if (j.pipe == pipe && !j.held && f >= j.start &&
                        f < j.start + j.urb->UrbIsochronousTransfer.NumberOfPackets)
                        job = &j;
                }
                USBD_STATUS status = USBD_STATUS_SUCCESS;
                if (job == nullptr) {
                    // No transfer covers this frame. The device still produces its packet, into a
                    // scratch buffer, and is then told that it was lost, so its stream moves on
                    // with the frames.
                    lost.resize(pipe->maxPacket);
                    device_->IsochronousPacket(pipe->address, f, lost, status);
                    device_->PacketLost(pipe->address, f);
                    const std::lock_guard lock(mutex_);
                    ++statistics_.lostFrames;
                    continue;
                }
                URB_ISOCH_TRANSFER &r = job->urb->UrbIsochronousTransfer;
                const ULONG i = f - job->start;
                const ULONG end = i + 1 < r.NumberOfPackets ? r.IsoPacket[i + 1].Offset : r.TransferBufferLength;
                // A packet takes no more than the pipe's maximum, however much room the client
                // left for it.
                const ULONG room = std::min<ULONG>(end - r.IsoPacket[i].Offset, pipe->maxPacket);
                auto *base = static_cast<uint8_t *>(
                    r.TransferBufferMDL != nullptr
                        ? MmGetSystemAddressForMdlSafe(r.TransferBufferMDL, NormalPagePriority)
                        : r.TransferBuffer);
                size_t length = device_->IsochronousPacket(pipe->address, f, {base + r.IsoPacket[i].Offset, room},
                                                           status);
                length = std::min<size_t>(length, room);
                // The test against 64 keeps the shift inside the mask. The device has produced its
                // packet by now, so the data is lost to the client, as with an error on the wire.
                if (i < 64 && (job->failMask >> i & 1)) {
                    status = job->failStatus;
                    length = 0;
                }
                // Short is measured against the pipe's maximum, not the room: on a 1023-byte pipe,
                // a packet that fills a room of 512 is marked short too.
                if (USBD_SUCCESS(status) && length < pipe->maxPacket)
                    status = USBD_STATUS_ISO_SHORT_PACKET;
                r.IsoPacket[i].Length = USBD_SUCCESS(status) ? static_cast<ULONG>(length) : 0;
                r.IsoPacket[i].Status = status;
                ++job->filled;
                const std::lock_guard lock(mutex_);
                ++statistics_.packets;
                statistics_.shortPackets += status == USBD_STATUS_ISO_SHORT_PACKET;
                statistics_.failedPackets += !USBD_SUCCESS(status);
                statistics_.bytes += r.IsoPacket[i].Length;
            }
        }
        const std::lock_guard lock(mutex_);
        for (auto it = isoJobs_.begin(); it != isoJobs_.end();) {
            URB_ISOCH_TRANSFER &r = it->urb->UrbIsochronousTransfer;
            // A held job stays here for good as far as the clock goes; it leaves through a cancel,
            // an abort or the removal.
            if (it->held || it->filled < r.NumberOfPackets) {
                ++it;
                continue;
            }
            r.ErrorCount = 0;
            for (ULONG i = 0; i < r.NumberOfPackets; ++i)
                r.ErrorCount += !USBD_SUCCESS(r.IsoPacket[i].Status);
            // The request fails only if every packet did. With 7 of 8 packets failed it still
            // succeeds, with an ErrorCount of 7.
            r.Hdr.Status = r.ErrorCount == r.NumberOfPackets ? USBD_STATUS_ISOCH_REQUEST_FAILED : USBD_STATUS_SUCCESS;
            // Kept in the packet until it is completed below.
            it->irp->IoStatus.Status = StatusOf(r.Hdr.Status);
            IoSetCancelRoutine(it->irp, nullptr);
            // Completed after both locks are released: a completion routine may send the next
            // transfer at once, and SubmitIsochronous needs them.
            done.push_back(it->irp);
            it = isoJobs_.erase(it);
        }
    }
    for (PIRP irp : done)
        CompleteIrp(irp, irp->IoStatus.Status);
}

// Isochronous jobs leave their list here. Other transfers stay in flight but have their ended_
// flag set, which makes the caller the one to finish them; those already ended by someone else are
// passed over.
std::vector<PIRP> Port::TakeTransfers(const Pipe *pipe, USBD_STATUS status,
                                      std::vector<std::shared_ptr<Transfer>> &ended)
{
    std::vector<PIRP> irps;
    for (auto it = isoJobs_.begin(); it != isoJobs_.end();) {
        if (pipe != nullptr && it->pipe != pipe) {
            ++it;
            continue;
        }
        IoSetCancelRoutine(it->irp, nullptr);
        it->urb->UrbHeader.Status = status;
        irps.push_back(it->irp);
        it = isoJobs_.erase(it);
    }
    // Forgets the frame counters too, so the pipe's next transfer starts the stream afresh. The
    // map is keyed by the Pipe's address, so the entry has to go before the Pipe does.
    if (pipe == nullptr)
        streams_.clear();
    else
        streams_.erase(const_cast<Pipe *>(pipe));
    for (const auto &t : inFlight_) {
        // Control transfers belong to no pipe and end only when everything does.
        if ((pipe == nullptr || (t->endpoint_ == pipe->address && t->kind_ != Transfer::Kind::Control)) &&
            !t->ended_.exchange(true))
            ended.push_back(t);
    }
    return irps;
}

// Claims the transfers under the locks and completes them after releasing these, since CompleteIrp
// and Finish take mutex_ themselves. The caller must hold neither lock.
void Port::EndTransfers(const Pipe *pipe, USBD_STATUS status)
{
    std::vector<std::shared_ptr<Transfer>> ended;
    std::vector<PIRP> irps;
    {
        const std::lock_guard iso(isoMutex_);
        const std::lock_guard lock(mutex_);
        irps = TakeTransfers(pipe, status, ended);
    }
    for (PIRP irp : irps)
        CompleteIrp(irp, StatusOf(status));
    for (const auto &t : ended)
        Finish(*t, status, 0, std::nullopt);
}

// Used when the device goes away; the packets end with STATUS_DEVICE_NOT_CONNECTED.
void Port::EndAll() { EndTransfers(nullptr, USBD_STATUS_DEVICE_GONE); }

// Works out the answer to a port request and leaves completing the packet to Submit. A port whose
// device is gone reports 0, neither connected nor enabled.
NTSTATUS Port::PortRequest(PIRP irp, ULONG code)
{
    const std::lock_guard lock(mutex_);
    if (code == IOCTL_INTERNAL_USB_GET_PORT_STATUS) {
        auto *status = static_cast<PULONG>(IoGetCurrentIrpStackLocation(irp)->Parameters.Others.Argument1);
        if (status == nullptr)
            return STATUS_INVALID_PARAMETER;
        *status = gone_ ? 0 : USBD_PORT_CONNECTED | (enabled_ ? USBD_PORT_ENABLED : 0);
        return STATUS_SUCCESS;
    }
    if (gone_)
        return STATUS_DEVICE_NOT_CONNECTED;
    // The reset enables the port and is counted; pipes, halts and the configuration stay as they
    // are.
    enabled_ = true;
    ++portResets_;
    return STATUS_SUCCESS;
}

void Port::CancelTransfer(PDEVICE_OBJECT device, PIRP irp)
{
    // A cancel routine is entered with the cancel spin lock held. It is released before the port's
    // locks are taken.
    IoReleaseCancelSpinLock(irp->CancelIrql);
    Port *port = PortOf(device);
    std::shared_ptr<Transfer> transfer;
    bool isochronous = false;
    {
        const std::lock_guard iso(port->isoMutex_);
        const std::lock_guard lock(port->mutex_);
        // A packet is either an isochronous job or a transfer in flight, so both lists are
        // searched. Found in neither, it has been taken by another path, which completes it.
        for (auto it = port->isoJobs_.begin(); it != port->isoJobs_.end(); ++it) {
            if (it->irp == irp) {
                it->urb->UrbHeader.Status = USBD_STATUS_CANCELED;
                port->isoJobs_.erase(it);
                isochronous = true;
                break;
            }
        }
        for (const auto &t : port->inFlight_) {
            if (t->irp_ == irp)
                transfer = t;
        }
    }
    if (isochronous)
        port->CompleteIrp(irp, STATUS_CANCELLED);
    else if (transfer && !transfer->ended_.exchange(true))
        port->Finish(*transfer, USBD_STATUS_CANCELED, 0, STATUS_CANCELLED);
}

void Port::CancelWake(PDEVICE_OBJECT device, PIRP irp)
{
    IoReleaseCancelSpinLock(irp->CancelIrql);
    Port *port = PortOf(device);
    {
        const std::lock_guard lock(port->mutex_);
        // Wake or the removal may have emptied the field already, and by then it could hold a
        // newer packet.
        if (port->waitWake_ == irp)
            port->waitWake_ = nullptr;
    }
    irp->IoStatus.Status = STATUS_CANCELLED;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

// Completes the waiting wait-wake packet. Returns false when there is none or when a cancel is
// already taking it.
bool Port::Wake()
{
    PIRP irp;
    {
        const std::lock_guard lock(mutex_);
        irp = waitWake_;
        waitWake_ = nullptr;
        // Taken back under the lock: a cancel that took the routine first
        // waits for this lock in CancelWake before it completes the packet,
        // so the packet is still alive here.
        if (irp == nullptr || IoSetCancelRoutine(irp, nullptr) == nullptr)
            return false;
    }
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return true;
}

// Answers the stack's power requests with the results set in the port's options. A wait-wake
// packet that is accepted stays pending; the others are completed before this returns.
NTSTATUS Port::Power(PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    // Minor functions not handled here keep the status that the packet came with.
    NTSTATUS status = irp->IoStatus.Status;
    switch (stack->MinorFunction) {
    case IRP_MN_WAIT_WAKE: {
        const std::lock_guard lock(mutex_);
        if (options_.systemWake == PowerSystemUnspecified || gone_) {
            status = STATUS_NOT_SUPPORTED;
            break;
        }
        if (waitWake_ != nullptr) {
            status = STATUS_DEVICE_BUSY;
            break;
        }
        IoMarkIrpPending(irp);
        // mutex_ is held across these steps, so a CancelWake that starts meanwhile waits, then
        // finds the packet in waitWake_ and clears it.
        IoSetCancelRoutine(irp, CancelWake);
        if (irp->Cancel && IoSetCancelRoutine(irp, nullptr) != nullptr) {
            irp->IoStatus.Status = STATUS_CANCELLED;
            IoCompleteRequest(irp, IO_NO_INCREMENT);
            return STATUS_PENDING;
        }
        waitWake_ = irp;
        return STATUS_PENDING;
    }
    case IRP_MN_SET_POWER:
        status = options_.setPowerStatus;
        // A scripted failure leaves the recorded state alone, and system power requests do not
        // change it either.
        if (NT_SUCCESS(status) && stack->Parameters.Power.Type == DevicePowerState) {
            const DEVICE_POWER_STATE state = stack->Parameters.Power.State.DeviceState;
            {
                const std::lock_guard lock(mutex_);
                power_ = state;
                // Counts entries into the sleeping states, D2 at index 1 for example; a return to
                // D0 is not counted.
                if (state >= PowerDeviceD1 && state <= PowerDeviceD3)
                    ++sequence_[state - PowerDeviceD1];
            }
            PoSetPowerState(pdo_, DevicePowerState, stack->Parameters.Power.State);
        }
        break;
    case IRP_MN_QUERY_POWER: status = options_.queryPowerStatus; break;
    case IRP_MN_POWER_SEQUENCE:
        status = options_.powerSequenceStatus;
        if (NT_SUCCESS(status)) {
            const std::lock_guard lock(mutex_);
            POWER_SEQUENCE *counts = stack->Parameters.PowerSequence.PowerSequence;
            counts->SequenceD1 = sequence_[0];
            counts->SequenceD2 = sequence_[1];
            counts->SequenceD3 = sequence_[2];
        }
        break;
    default: break;
    }
    // Must come before the packet is completed, so that the power manager can send the next one.
    PoStartNextPowerIrp(irp);
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// Answers plug and play requests as the bottom of the stack, completing each packet here. Stop and
// remove queries are agreed to. A device that was pulled out is deleted at the end of its remove
// request.
NTSTATUS Port::Pnp(PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    NTSTATUS status = irp->IoStatus.Status;
    bool remove = false;
    switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE: status = STATUS_SUCCESS; break;
    case IRP_MN_QUERY_CAPABILITIES: {
        DEVICE_CAPABILITIES *c = stack->Parameters.DeviceCapabilities.Capabilities;
        // Checked before the structure is written, so that a caller with a shorter one is turned
        // away.
        if (c->Version < 1 || c->Size < sizeof(DEVICE_CAPABILITIES)) {
            status = STATUS_INVALID_PARAMETER;
            break;
        }
        c->Removable = TRUE;
        c->UniqueID = FALSE;
        std::copy(std::begin(options_.deviceState), std::end(options_.deviceState), c->DeviceState);
        c->SystemWake = options_.systemWake;
        c->DeviceWake = options_.deviceWake;
        // The device states are ordered by number: a deviceWake of D2 gives WakeFromD0 true and
        // WakeFromD3 false.
        c->WakeFromD0 = options_.deviceWake >= PowerDeviceD0;
        c->WakeFromD3 = options_.deviceWake >= PowerDeviceD3;
        c->D3Latency = 10000;
        status = STATUS_SUCCESS;
        break;
    }
    case IRP_MN_DEVICE_USAGE_NOTIFICATION: status = options_.usageNotificationStatus; break;
    case IRP_MN_SURPRISE_REMOVAL:
        // The transfers end now, but the port and its device object stay until the remove request.
        EndAll();
        status = STATUS_SUCCESS;
        break;
    case IRP_MN_REMOVE_DEVICE: {
        EndAll();
        PIRP wake = nullptr;
        bool ours = false;
        {
            const std::lock_guard lock(mutex_);
            // Without a PullOut before it the device is still plugged in, so its object outlives
            // this removal and can be started again.
            remove = gone_;
            std::swap(wake, waitWake_);
            // As in wake(): the routine is taken back while a cancel waits.
            ours = wake != nullptr && IoSetCancelRoutine(wake, nullptr) != nullptr;
        }
        if (ours) {
            wake->IoStatus.Status = STATUS_NO_SUCH_DEVICE;
            IoCompleteRequest(wake, IO_NO_INCREMENT);
        }
        status = STATUS_SUCCESS;
        break;
    }
    default: break;
    }
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    // A device that is gone goes with its removal.
    if (remove) {
        PDEVICE_OBJECT pdo = pdo_;
        // The last use of this port: it may go with the holder.
        const std::shared_ptr<Port> self = bus_.Retire(pdo);
        // The packet is complete by now, and self keeps the port alive while its own method is
        // still running.
        IoDeleteDevice(pdo);
    }
    return status;
}

namespace {

NTSTATUS DispatchInternal(PDEVICE_OBJECT device, PIRP irp) { return PortOf(device)->Submit(irp); }
NTSTATUS DispatchPnp(PDEVICE_OBJECT device, PIRP irp) { return PortOf(device)->Pnp(irp); }
NTSTATUS DispatchPower(PDEVICE_OBJECT device, PIRP irp) { return PortOf(device)->Power(irp); }

NTSTATUS BusEntry(PDRIVER_OBJECT driver, PUNICODE_STRING)
{
    driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = DispatchInternal;
    driver->MajorFunction[IRP_MJ_PNP] = DispatchPnp;
    driver->MajorFunction[IRP_MJ_POWER] = DispatchPower;
    return STATUS_SUCCESS;
}

// Builds a path such as USB\VID_1234&PID_0001\3. The running number keeps two devices with the
// same ids apart.
std::string InstancePath(Device &device, int number)
{
    const std::vector<uint8_t> d = device.Descriptor(USB_DEVICE_DESCRIPTOR_TYPE, 0);
    USB_DEVICE_DESCRIPTOR descriptor{};
    // Both the bytes received and the length that the descriptor states must cover the structure;
    // otherwise the ids stay 0.
    if (d.size() >= sizeof descriptor && d[0] >= sizeof descriptor)
        std::memcpy(&descriptor, d.data(), sizeof descriptor);
    char text[64];
    std::snprintf(text, sizeof text, "USB\\VID_%04X&PID_%04X\\%d", descriptor.idVendor, descriptor.idProduct, number);
    return text;
}

} // namespace

// The clock's listener outlives the bus in an advance already under way.
struct Bus::Ticker {
    std::mutex mutex;
    Bus *bus;
};

Bus::Bus() : ticker_(std::make_shared<Ticker>())
{
    NTSTATUS status;
    driver_ = kernel::Machine::Current().LoadDriver("usbbus", BusEntry, status);
    // Set before the listener is added, so that its first call finds the bus. The listener has its
    // own share of the ticker.
    ticker_->bus = this;
    listener_ = kernel::Machine::Current().clock().AddListener([ticker = ticker_](LONGLONG now) {
        const std::lock_guard lock(ticker->mutex);
        if (ticker->bus != nullptr)
            ticker->bus->Tick(now);
    });
}

Bus::~Bus()
{
    kernel::Machine::Current().clock().RemoveListener(listener_);
    {
        // Bus::Tick runs under this mutex, so the destructor waits here for a tick under way; a
        // later one finds null and does nothing.
        const std::lock_guard lock(ticker_->mutex);
        ticker_->bus = nullptr;
    }
    // Listed first, because Retire takes mutex_ and removes entries from the map.
    std::vector<PDEVICE_OBJECT> left;
    {
        const std::lock_guard lock(mutex_);
        for (const auto &[pdo, port] : ports_)
            left.push_back(pdo);
    }
    for (PDEVICE_OBJECT pdo : left) {
        const std::shared_ptr<Port> p = Retire(pdo);
        // Done after the port has left the map; p keeps it alive until its packets are completed
        // and its device object is deleted.
        p->EndAll();
        IoDeleteDevice(pdo);
    }
    kernel::Machine::Current().UnloadDriver(driver_);
}

// Creates the device object and its port, then announces the device. Returns null if the object
// cannot be created. The port must be in the extension and in the map before the registration,
// because requests for the device may follow it.
PDEVICE_OBJECT Bus::PlugIn(std::unique_ptr<Device> device, PortOptions options)
{
    PDEVICE_OBJECT pdo = nullptr;
    if (!NT_SUCCESS(IoCreateDevice(driver_, sizeof(Port *), nullptr, FILE_DEVICE_BUS_EXTENDER,
                                   FILE_AUTOGENERATED_DEVICE_NAME, FALSE, &pdo)))
        return nullptr;
    int number;
    {
        const std::lock_guard lock(mutex_);
        number = next_++;
    }
    // Read from the device before it is moved into the port.
    const std::string path = InstancePath(*device, number);
    const auto port = std::make_shared<Port>(*this, std::move(device), options);
    port->pdo_ = pdo;
    *static_cast<Port **>(pdo->DeviceExtension) = port.get();
    // An object made outside a driver's entry routine keeps the initializing flag until its
    // creator clears it, and nothing can attach to it before that.
    pdo->Flags = (pdo->Flags & ~DO_DEVICE_INITIALIZING) | DO_BUS_ENUMERATED_DEVICE | DO_POWER_PAGABLE;
    {
        const std::lock_guard lock(mutex_);
        ports_[pdo] = port;
    }
    kernel::Machine &machine = kernel::Machine::Current();
    machine.Pnp().RegisterPhysicalDevice(pdo, path);
    if (!port->options_.friendlyName.empty()) {
        const std::string key = "Machine\\System\\CurrentControlSet\\Enum\\" + path;
        machine.Registry().CreateKey(key);
        machine.Registry().SetValue(key, "FriendlyName",
                                    registry::Value::String(registry::ToUtf16(port->options_.friendlyName)));
    }
    // A wake that comes after the removal finds no port.
    machine.Power().SetWakeSource(pdo, [weak = std::weak_ptr<Port>(port)] {
        const std::shared_ptr<Port> p = weak.lock();
        return p != nullptr && p->Wake();
    });
    return pdo;
}

// Returns a shared pointer, so the port lives through the caller's use even if it is retired
// meanwhile; null for an object that the bus does not know.
std::shared_ptr<Port> Bus::port(PDEVICE_OBJECT physicalDevice) const
{
    const std::lock_guard lock(mutex_);
    const auto it = ports_.find(physicalDevice);
    return it != ports_.end() ? it->second : nullptr;
}

// Takes the port out of the map and passes its ownership to the caller. A second call for the same
// object gives null.
std::shared_ptr<Port> Bus::Retire(PDEVICE_OBJECT physicalDevice)
{
    const std::lock_guard lock(mutex_);
    const auto it = ports_.find(physicalDevice);
    if (it == ports_.end())
        return nullptr;
    std::shared_ptr<Port> taken = std::move(it->second);
    ports_.erase(it);
    return taken;
}

// Marks the device as gone without ending its transfers; the removal requests do that. The device
// object is deleted either here or by the remove request that follows.
void Bus::PullOut(PDEVICE_OBJECT physicalDevice)
{
    const auto p = port(physicalDevice);
    if (p == nullptr)
        return;
    bool held;
    {
        const std::lock_guard lock(p->mutex_);
        p->gone_ = true;
        held = !p->inFlight_.empty() || !p->held_.empty();
    }
    // A port nothing holds (no driver above it, no transfer in it) goes
    // now, as its removal would take it: no removal will come for it.
    if (!held && IoGetAttachedDevice(physicalDevice) == physicalDevice) {
        const std::shared_ptr<Port> taken = Retire(physicalDevice);
        IoDeleteDevice(physicalDevice);
    }
}

void Bus::SetCompletion(PDEVICE_OBJECT physicalDevice, Completion completion)
{
    if (const auto p = port(physicalDevice)) {
        const std::lock_guard lock(p->mutex_);
        p->options_.completion = completion;
    }
}

void Bus::InjectFault(PDEVICE_OBJECT physicalDevice, Fault fault)
{
    if (const auto p = port(physicalDevice)) {
        const std::lock_guard lock(p->mutex_);
        // The countdown starts at nth.
        p->faults_.push_back({fault, fault.nth});
    }
}

size_t Bus::HeldTransfers(PDEVICE_OBJECT physicalDevice) const
{
    const auto p = port(physicalDevice);
    if (p == nullptr)
        return 0;
    const std::lock_guard lock(p->mutex_);
    return p->held_.size();
}

// Completes up to n held packets, the oldest first, and returns how many there were. Their status
// was stored when they were finished.
size_t Bus::Release(PDEVICE_OBJECT physicalDevice, size_t n)
{
    const auto p = port(physicalDevice);
    size_t released = 0;
    while (p != nullptr && released < n) {
        PIRP irp;
        {
            // Locked anew for each packet, so that the completion runs without the lock and may
            // send another request.
            const std::lock_guard lock(p->mutex_);
            if (p->held_.empty())
                break;
            irp = p->held_.front();
            p->held_.pop_front();
        }
        const kernel::IrqlScope irql(DISPATCH_LEVEL);
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        ++released;
    }
    return released;
}

// Counts control, bulk and interrupt transfers that have not ended; isochronous jobs and held
// packets are not among them.
size_t Bus::InFlight(PDEVICE_OBJECT physicalDevice) const
{
    const auto p = port(physicalDevice);
    if (p == nullptr)
        return 0;
    const std::lock_guard lock(p->mutex_);
    return p->inFlight_.size();
}

size_t Bus::Urbs(PDEVICE_OBJECT physicalDevice, USHORT function) const
{
    const auto p = port(physicalDevice);
    if (p == nullptr)
        return 0;
    const std::lock_guard lock(p->mutex_);
    const auto it = p->urbs_.find(function);
    return it != p->urbs_.end() ? it->second : 0;
}

DEVICE_POWER_STATE Bus::PowerState(PDEVICE_OBJECT physicalDevice) const
{
    const auto p = port(physicalDevice);
    if (p == nullptr)
        return PowerDeviceUnspecified;
    const std::lock_guard lock(p->mutex_);
    return p->power_;
}

void Bus::DisablePort(PDEVICE_OBJECT physicalDevice)
{
    if (const auto p = port(physicalDevice)) {
        const std::lock_guard lock(p->mutex_);
        p->enabled_ = false;
    }
}

size_t Bus::PortResets(PDEVICE_OBJECT physicalDevice) const
{
    const auto p = port(physicalDevice);
    if (p == nullptr)
        return 0;
    const std::lock_guard lock(p->mutex_);
    return p->portResets_;
}

IsochronousStatistics Bus::isochronousStatistics(PDEVICE_OBJECT physicalDevice) const
{
    const auto p = port(physicalDevice);
    if (p == nullptr)
        return {};
    const std::lock_guard lock(p->mutex_);
    return p->statistics_;
}

// Gives 0, the default setting, also for an interface or a device that it does not know.
uint8_t Bus::AlternateSetting(PDEVICE_OBJECT physicalDevice, uint8_t interfaceNumber) const
{
    const auto p = port(physicalDevice);
    if (p == nullptr)
        return 0;
    const std::lock_guard lock(p->mutex_);
    const auto it = p->settings_.find(interfaceNumber);
    return it != p->settings_.end() ? it->second : 0;
}

void Bus::Tick(LONGLONG now)
{
    // Copied so that the ports are served without the bus's lock, and so that one retired
    // meanwhile stays alive until its tick is over.
    std::vector<std::shared_ptr<Port>> ports;
    {
        const std::lock_guard lock(mutex_);
        for (const auto &[pdo, p] : ports_)
            ports.push_back(p);
    }
    for (const auto &p : ports)
        p->Tick(now);
}

// A bare pointer into the port: it is good only while the port exists, so it must not be kept past
// the device's removal.
Device *Bus::device(PDEVICE_OBJECT physicalDevice) const
{
    const auto p = port(physicalDevice);
    return p != nullptr ? p->device_.get() : nullptr;
}

} // namespace usb
