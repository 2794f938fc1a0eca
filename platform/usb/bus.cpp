#include "usb/bus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kernel/machine.h"
#include "kernel/pnp_manager.h"
#include "kernel/power_manager.h"
#include "kernel/wdm.h"

namespace usb {

namespace {

// The bus status of a transfer as the request's status.
NTSTATUS statusOf(USBD_STATUS status)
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
    default: return STATUS_UNSUCCESSFUL;
    }
}

Port *portOf(PDEVICE_OBJECT device) { return *static_cast<Port **>(device->DeviceExtension); }

} // namespace

class Port {
public:
    Port(Bus &bus, std::unique_ptr<Device> device, PortOptions options)
        : bus_(bus), device_(std::move(device)), options_(options)
    {
    }

    NTSTATUS submit(PIRP irp);
    NTSTATUS pnp(PIRP irp);
    NTSTATUS power(PIRP irp);
    void finish(Transfer &t, USBD_STATUS status, size_t length, std::optional<NTSTATUS> ntStatus);
    bool wake();
    void endAll();

    Bus &bus_;
    std::unique_ptr<Device> device_;
    PortOptions options_;
    PDEVICE_OBJECT pdo_ = nullptr;

    mutable std::mutex mutex_;
    bool gone_ = false;
    struct Pipe {
        UCHAR address;
        USBD_PIPE_TYPE type;
    };
    std::vector<std::unique_ptr<Pipe>> pipes_;
    std::vector<std::shared_ptr<Transfer>> inFlight_;
    std::deque<PIRP> held_;
    struct PendingFault {
        Fault fault;
        int remaining;
    };
    std::vector<PendingFault> faults_;
    std::map<USHORT, size_t> urbs_;
    PIRP waitWake_ = nullptr;
    DEVICE_POWER_STATE power_ = PowerDeviceD0;
    ULONG sequence_[3] = {0, 0, 0};

private:
    void completeIrp(PIRP irp, NTSTATUS status);
    std::shared_ptr<Transfer> makeTransfer(PIRP irp, PURB urb, Transfer::Kind kind, UCHAR endpoint, bool in,
                                           PVOID buffer, PMDL mdl, ULONG length, ULONG flags);
    std::optional<Fault> takeFault(USHORT function, UCHAR endpoint);
    void start(const std::shared_ptr<Transfer> &t, USHORT function, bool toDevice);
    USBD_STATUS selectConfiguration(PURB urb);
    static void cancelWake(PDEVICE_OBJECT device, PIRP irp);
};

bool Transfer::complete(USBD_STATUS status, size_t length)
{
    if (ended_.exchange(true))
        return false;
    port_->finish(*this, status, length, std::nullopt);
    return true;
}

void Port::completeIrp(PIRP irp, NTSTATUS status)
{
    irp->IoStatus.Status = status;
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
        kernel::Machine::current().scheduler().post("usb completion", DISPATCH_LEVEL,
                                                    [irp] { IoCompleteRequest(irp, IO_NO_INCREMENT); });
        return;
    }
    // As the host controller's completion, at dispatch level.
    const kernel::IrqlScope irql(std::max(KeGetCurrentIrql(), DISPATCH_LEVEL));
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

void Port::finish(Transfer &t, USBD_STATUS status, size_t length, std::optional<NTSTATUS> ntStatus)
{
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(inFlight_, [&](const std::shared_ptr<Transfer> &p) { return p.get() == &t; });
    }
    length = std::min(length, t.data_.size());
    if (USBD_SUCCESS(status) && t.in_ && length < t.data_.size() && !(t.flags_ & USBD_SHORT_TRANSFER_OK) &&
        t.urb_->UrbHeader.Function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER)
        status = USBD_STATUS_DATA_UNDERRUN;
    PURB urb = t.urb_;
    urb->UrbHeader.Status = status;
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
    completeIrp(t.irp_, ntStatus.value_or(statusOf(status)));
}

std::shared_ptr<Transfer> Port::makeTransfer(PIRP irp, PURB urb, Transfer::Kind kind, UCHAR endpoint, bool in,
                                             PVOID buffer, PMDL mdl, ULONG length, ULONG flags)
{
    if (mdl != nullptr) {
        if (MmGetMdlByteCount(mdl) < length)
            return nullptr;
        buffer = MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority);
    }
    if (buffer == nullptr && length > 0)
        return nullptr;
    std::shared_ptr<Transfer> t(new Transfer);
    t->kind_ = kind;
    t->endpoint_ = endpoint;
    t->in_ = in;
    t->data_ = std::span<uint8_t>(static_cast<uint8_t *>(buffer), length);
    t->port_ = this;
    t->irp_ = irp;
    t->urb_ = urb;
    t->flags_ = flags;
    return t;
}

std::optional<Fault> Port::takeFault(USHORT function, UCHAR endpoint)
{
    const std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        const Fault &f = it->fault;
        if ((f.function && *f.function != function) || (f.endpoint && *f.endpoint != endpoint))
            continue;
        if (f.nth == 0)
            return f;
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
void Port::start(const std::shared_ptr<Transfer> &t, USHORT function, bool toDevice)
{
    {
        const std::lock_guard lock(mutex_);
        inFlight_.push_back(t);
    }
    if (const auto fault = takeFault(function, t->endpoint_)) {
        if (fault->action == Fault::Action::Hold)
            return;
        if (t->ended_.exchange(true))
            return;
        if (fault->action == Fault::Action::Stall)
            finish(*t, USBD_STATUS_STALL_PID, 0, STATUS_UNSUCCESSFUL);
        else
            finish(*t, fault->usbdStatus, fault->length, fault->status);
        return;
    }
    if (toDevice) {
        device_->transfer(t);
        return;
    }
    const auto &r = t->urb_->UrbControlDescriptorRequest;
    const std::vector<uint8_t> bytes = device_->descriptor(r.DescriptorType, r.Index);
    if (bytes.empty()) {
        t->complete(USBD_STATUS_STALL_PID, 0);
        return;
    }
    // The first bytes only, as many as were asked for.
    const size_t n = std::min(bytes.size(), t->data_.size());
    std::memcpy(t->data_.data(), bytes.data(), n);
    t->complete(USBD_STATUS_SUCCESS, n);
}

USBD_STATUS Port::selectConfiguration(PURB urb)
{
    URB_SELECT_CONFIGURATION &select = urb->UrbSelectConfiguration;
    PUSB_CONFIGURATION_DESCRIPTOR configuration = select.ConfigurationDescriptor;
    std::vector<std::unique_ptr<Pipe>> pipes;
    if (configuration == nullptr) {
        const std::lock_guard lock(mutex_);
        pipes_.clear();
        device_->configured(0);
        return USBD_STATUS_SUCCESS;
    }
    if (configuration->bLength < sizeof(USB_CONFIGURATION_DESCRIPTOR) ||
        configuration->wTotalLength < sizeof(USB_CONFIGURATION_DESCRIPTOR))
        return USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR;
    auto *info = reinterpret_cast<UCHAR *>(&select.Interface);
    const auto *end = reinterpret_cast<UCHAR *>(urb) + select.Hdr.Length;
    while (end - info >= static_cast<ptrdiff_t>(offsetof(USBD_INTERFACE_INFORMATION, Pipes))) {
        auto *i = reinterpret_cast<PUSBD_INTERFACE_INFORMATION>(info);
        const size_t needed = i->NumberOfPipes == 0 ? offsetof(USBD_INTERFACE_INFORMATION, Pipes)
                                                    : GET_USBD_INTERFACE_SIZE(i->NumberOfPipes);
        if (i->Length < offsetof(USBD_INTERFACE_INFORMATION, Pipes) || i->Length > end - info || i->Length < needed)
            return USBD_STATUS_INVALID_PARAMETER;
        PUSB_INTERFACE_DESCRIPTOR d = USBD_ParseConfigurationDescriptorEx(
            configuration, configuration, i->InterfaceNumber, i->AlternateSetting, -1, -1, -1);
        if (d == nullptr)
            return USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR;
        // The interface's endpoints follow it, up to the next interface.
        const ULONG total = configuration->wTotalLength;
        UCHAR *at = reinterpret_cast<UCHAR *>(d) + d->bLength;
        ULONG filled = 0;
        while (filled < i->NumberOfPipes) {
            auto *e = reinterpret_cast<PUSB_ENDPOINT_DESCRIPTOR>(USBD_ParseDescriptors(configuration, total, at, -1));
            if (e == nullptr || e->bDescriptorType == USB_INTERFACE_DESCRIPTOR_TYPE)
                return USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR;
            at = reinterpret_cast<UCHAR *>(e) + e->bLength;
            if (e->bDescriptorType != USB_ENDPOINT_DESCRIPTOR_TYPE || e->bLength < sizeof(USB_ENDPOINT_DESCRIPTOR))
                continue;
            USBD_PIPE_INFORMATION &p = i->Pipes[filled++];
            p.EndpointAddress = e->bEndpointAddress;
            p.MaximumPacketSize = e->wMaxPacketSize;
            p.Interval = e->bInterval;
            p.PipeType = static_cast<USBD_PIPE_TYPE>(e->bmAttributes & USB_ENDPOINT_TYPE_MASK);
            if (p.MaximumTransferSize == 0)
                p.MaximumTransferSize = USBD_DEFAULT_MAXIMUM_TRANSFER_SIZE;
            pipes.push_back(std::make_unique<Pipe>(Pipe{p.EndpointAddress, p.PipeType}));
            p.PipeHandle = pipes.back().get();
        }
        i->Class = d->bInterfaceClass;
        i->SubClass = d->bInterfaceSubClass;
        i->Protocol = d->bInterfaceProtocol;
        i->InterfaceHandle = d;
        info += i->Length;
    }
    select.ConfigurationHandle = configuration;
    const std::lock_guard lock(mutex_);
    pipes_ = std::move(pipes);
    device_->configured(configuration->bConfigurationValue);
    return USBD_STATUS_SUCCESS;
}

NTSTATUS Port::submit(PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    IoMarkIrpPending(irp);
    auto *urb = static_cast<PURB>(stack->Parameters.Others.Argument1);
    if (stack->Parameters.DeviceIoControl.IoControlCode != IOCTL_INTERNAL_USB_SUBMIT_URB || urb == nullptr) {
        completeIrp(irp, STATUS_INVALID_PARAMETER);
        return STATUS_PENDING;
    }
    const USHORT function = urb->UrbHeader.Function;
    bool gone;
    {
        const std::lock_guard lock(mutex_);
        ++urbs_[function];
        gone = gone_;
    }
    if (gone) {
        urb->UrbHeader.Status = USBD_STATUS_DEVICE_GONE;
        completeIrp(irp, STATUS_DEVICE_NOT_CONNECTED);
        return STATUS_PENDING;
    }
    std::shared_ptr<Transfer> t;
    bool toDevice = true;
    switch (function) {
    case URB_FUNCTION_SELECT_CONFIGURATION: {
        const USBD_STATUS status = selectConfiguration(urb);
        urb->UrbHeader.Status = status;
        completeIrp(irp, statusOf(status));
        return STATUS_PENDING;
    }
    case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE: {
        const auto &r = urb->UrbControlDescriptorRequest;
        t = makeTransfer(irp, urb, Transfer::Kind::Control, 0, true, r.TransferBuffer, r.TransferBufferMDL,
                         r.TransferBufferLength, USBD_SHORT_TRANSFER_OK);
        if (t)
            t->setup_ = {0x80, 0x06, static_cast<uint16_t>(r.DescriptorType << 8 | r.Index), r.LanguageId,
                         static_cast<uint16_t>(r.TransferBufferLength)};
        toDevice = false;
        break;
    }
    case URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER: {
        const auto &r = urb->UrbBulkOrInterruptTransfer;
        Pipe *pipe = nullptr;
        {
            const std::lock_guard lock(mutex_);
            for (const auto &p : pipes_) {
                if (p.get() == r.PipeHandle)
                    pipe = p.get();
            }
        }
        if (pipe == nullptr || (pipe->type != UsbdPipeTypeBulk && pipe->type != UsbdPipeTypeInterrupt)) {
            urb->UrbHeader.Status = USBD_STATUS_INVALID_PIPE_HANDLE;
            completeIrp(irp, STATUS_INVALID_PARAMETER);
            return STATUS_PENDING;
        }
        t = makeTransfer(irp, urb, pipe->type == UsbdPipeTypeBulk ? Transfer::Kind::Bulk : Transfer::Kind::Interrupt,
                         pipe->address, (r.TransferFlags & USBD_TRANSFER_DIRECTION_IN) != 0, r.TransferBuffer,
                         r.TransferBufferMDL, r.TransferBufferLength, r.TransferFlags);
        break;
    }
    case URB_FUNCTION_VENDOR_DEVICE: {
        const auto &r = urb->UrbControlVendorClassRequest;
        const bool in = (r.TransferFlags & USBD_TRANSFER_DIRECTION_IN) != 0;
        t = makeTransfer(irp, urb, Transfer::Kind::Control, 0, in, r.TransferBuffer, r.TransferBufferMDL,
                         r.TransferBufferLength, r.TransferFlags);
        if (t)
            t->setup_ = {static_cast<uint8_t>(0x40 | (in ? 0x80 : 0)), r.Request, r.Value, r.Index,
                         static_cast<uint16_t>(r.TransferBufferLength)};
        break;
    }
    default:
        urb->UrbHeader.Status = USBD_STATUS_INVALID_URB_FUNCTION;
        completeIrp(irp, STATUS_INVALID_PARAMETER);
        return STATUS_PENDING;
    }
    if (!t) {
        urb->UrbHeader.Status = USBD_STATUS_INVALID_PARAMETER;
        completeIrp(irp, STATUS_INVALID_PARAMETER);
        return STATUS_PENDING;
    }
    start(t, function, toDevice);
    return STATUS_PENDING;
}

void Port::endAll()
{
    std::vector<std::shared_ptr<Transfer>> open;
    {
        const std::lock_guard lock(mutex_);
        open = inFlight_;
    }
    for (const auto &t : open) {
        if (!t->ended_.exchange(true))
            finish(*t, USBD_STATUS_DEVICE_GONE, 0, std::nullopt);
    }
}

void Port::cancelWake(PDEVICE_OBJECT device, PIRP irp)
{
    IoReleaseCancelSpinLock(irp->CancelIrql);
    Port *port = portOf(device);
    {
        const std::lock_guard lock(port->mutex_);
        if (port->waitWake_ == irp)
            port->waitWake_ = nullptr;
    }
    irp->IoStatus.Status = STATUS_CANCELLED;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

bool Port::wake()
{
    PIRP irp;
    {
        const std::lock_guard lock(mutex_);
        irp = waitWake_;
        waitWake_ = nullptr;
        // Taken back under the lock: a cancel that took the routine first
        // waits for this lock in cancelWake before it completes the packet,
        // so the packet is still alive here.
        if (irp == nullptr || IoSetCancelRoutine(irp, nullptr) == nullptr)
            return false;
    }
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return true;
}

NTSTATUS Port::power(PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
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
        IoSetCancelRoutine(irp, cancelWake);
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
        if (NT_SUCCESS(status) && stack->Parameters.Power.Type == DevicePowerState) {
            const DEVICE_POWER_STATE state = stack->Parameters.Power.State.DeviceState;
            {
                const std::lock_guard lock(mutex_);
                power_ = state;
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
    PoStartNextPowerIrp(irp);
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS Port::pnp(PIRP irp)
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
        if (c->Version < 1 || c->Size < sizeof(DEVICE_CAPABILITIES)) {
            status = STATUS_INVALID_PARAMETER;
            break;
        }
        c->Removable = TRUE;
        c->UniqueID = FALSE;
        std::copy(std::begin(options_.deviceState), std::end(options_.deviceState), c->DeviceState);
        c->SystemWake = options_.systemWake;
        c->DeviceWake = options_.deviceWake;
        c->WakeFromD0 = options_.deviceWake >= PowerDeviceD0;
        c->WakeFromD3 = options_.deviceWake >= PowerDeviceD3;
        c->D3Latency = 10000;
        status = STATUS_SUCCESS;
        break;
    }
    case IRP_MN_DEVICE_USAGE_NOTIFICATION: status = options_.usageNotificationStatus; break;
    case IRP_MN_SURPRISE_REMOVAL:
        endAll();
        status = STATUS_SUCCESS;
        break;
    case IRP_MN_REMOVE_DEVICE: {
        endAll();
        PIRP wake = nullptr;
        bool ours = false;
        {
            const std::lock_guard lock(mutex_);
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
        bus_.retire(pdo);
        IoDeleteDevice(pdo);
    }
    return status;
}

namespace {

NTSTATUS dispatchInternal(PDEVICE_OBJECT device, PIRP irp) { return portOf(device)->submit(irp); }
NTSTATUS dispatchPnp(PDEVICE_OBJECT device, PIRP irp) { return portOf(device)->pnp(irp); }
NTSTATUS dispatchPower(PDEVICE_OBJECT device, PIRP irp) { return portOf(device)->power(irp); }

NTSTATUS busEntry(PDRIVER_OBJECT driver, PUNICODE_STRING)
{
    driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = dispatchInternal;
    driver->MajorFunction[IRP_MJ_PNP] = dispatchPnp;
    driver->MajorFunction[IRP_MJ_POWER] = dispatchPower;
    return STATUS_SUCCESS;
}

std::string instancePath(Device &device, int number)
{
    const std::vector<uint8_t> d = device.descriptor(USB_DEVICE_DESCRIPTOR_TYPE, 0);
    USB_DEVICE_DESCRIPTOR descriptor{};
    if (d.size() >= sizeof descriptor && d[0] >= sizeof descriptor)
        std::memcpy(&descriptor, d.data(), sizeof descriptor);
    char text[64];
    std::snprintf(text, sizeof text, "USB\\VID_%04X&PID_%04X\\%d", descriptor.idVendor, descriptor.idProduct, number);
    return text;
}

} // namespace

Bus::Bus()
{
    NTSTATUS status;
    driver_ = kernel::Machine::current().loadDriver("usbbus", busEntry, status);
}

Bus::~Bus()
{
    std::vector<PDEVICE_OBJECT> left;
    {
        const std::lock_guard lock(mutex_);
        for (const auto &[pdo, port] : ports_)
            left.push_back(pdo);
    }
    for (PDEVICE_OBJECT pdo : left) {
        Port *p = port(pdo);
        p->endAll();
        retire(pdo);
        IoDeleteDevice(pdo);
    }
    kernel::Machine::current().unloadDriver(driver_);
}

PDEVICE_OBJECT Bus::plug(std::unique_ptr<Device> device, PortOptions options)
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
    const std::string path = instancePath(*device, number);
    auto port = std::make_unique<Port>(*this, std::move(device), options);
    port->pdo_ = pdo;
    *static_cast<Port **>(pdo->DeviceExtension) = port.get();
    pdo->Flags = (pdo->Flags & ~DO_DEVICE_INITIALIZING) | DO_BUS_ENUMERATED_DEVICE | DO_POWER_PAGABLE;
    Port *raw = port.get();
    {
        const std::lock_guard lock(mutex_);
        ports_[pdo] = std::move(port);
    }
    kernel::Machine &machine = kernel::Machine::current();
    machine.pnp().registerPhysicalDevice(pdo, path);
    machine.power().setWakeSource(pdo, [raw] { return raw->wake(); });
    return pdo;
}

Port *Bus::port(PDEVICE_OBJECT physicalDevice) const
{
    const std::lock_guard lock(mutex_);
    const auto it = ports_.find(physicalDevice);
    return it != ports_.end() ? it->second.get() : nullptr;
}

void Bus::retire(PDEVICE_OBJECT physicalDevice)
{
    const std::lock_guard lock(mutex_);
    const auto it = ports_.find(physicalDevice);
    if (it == ports_.end())
        return;
    retired_.push_back(std::move(it->second));
    ports_.erase(it);
}

void Bus::unplug(PDEVICE_OBJECT physicalDevice)
{
    if (Port *p = port(physicalDevice)) {
        const std::lock_guard lock(p->mutex_);
        p->gone_ = true;
    }
}

void Bus::setCompletion(PDEVICE_OBJECT physicalDevice, Completion completion)
{
    if (Port *p = port(physicalDevice)) {
        const std::lock_guard lock(p->mutex_);
        p->options_.completion = completion;
    }
}

void Bus::injectFault(PDEVICE_OBJECT physicalDevice, Fault fault)
{
    if (Port *p = port(physicalDevice)) {
        const std::lock_guard lock(p->mutex_);
        p->faults_.push_back({fault, fault.nth});
    }
}

size_t Bus::held(PDEVICE_OBJECT physicalDevice) const
{
    Port *p = port(physicalDevice);
    if (p == nullptr)
        return 0;
    const std::lock_guard lock(p->mutex_);
    return p->held_.size();
}

size_t Bus::release(PDEVICE_OBJECT physicalDevice, size_t n)
{
    Port *p = port(physicalDevice);
    size_t released = 0;
    while (p != nullptr && released < n) {
        PIRP irp;
        {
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

size_t Bus::inFlight(PDEVICE_OBJECT physicalDevice) const
{
    Port *p = port(physicalDevice);
    if (p == nullptr)
        return 0;
    const std::lock_guard lock(p->mutex_);
    return p->inFlight_.size();
}

size_t Bus::urbs(PDEVICE_OBJECT physicalDevice, USHORT function) const
{
    Port *p = port(physicalDevice);
    if (p == nullptr)
        return 0;
    const std::lock_guard lock(p->mutex_);
    const auto it = p->urbs_.find(function);
    return it != p->urbs_.end() ? it->second : 0;
}

DEVICE_POWER_STATE Bus::powerState(PDEVICE_OBJECT physicalDevice) const
{
    Port *p = port(physicalDevice);
    if (p == nullptr)
        return PowerDeviceUnspecified;
    const std::lock_guard lock(p->mutex_);
    return p->power_;
}

Device *Bus::device(PDEVICE_OBJECT physicalDevice) const
{
    Port *p = port(physicalDevice);
    return p != nullptr ? p->device_.get() : nullptr;
}

} // namespace usb
