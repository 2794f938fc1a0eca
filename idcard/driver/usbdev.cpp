// The USB request layer. Every failure is traced in area USBDev at Warning
// and returned; "entered" lines are at Info.

#include "idcard/driver/usbdev.h"

#include "idcard/driver/dbgtrace.h"
#include "idcard/driver/generic.h"

namespace {

constexpr PCSTR TraceSource = "usbdev";

#define USB_INFO(...) DebugPrintArea(DebugAreaUSBDev, DebugLevelInfo, __VA_ARGS__)
#define USB_WARN(...) DebugPrintArea(DebugAreaUSBDev, DebugLevelWarning, __VA_ARGS__)

// The USB stack takes a URB's size as a USHORT in its header, and each size belongs to one request
// layout. A URB must be allocated and built with the same one of these three, or the builder
// writes fields beyond the block.
constexpr USHORT DescriptorUrbSize = sizeof(URB_CONTROL_DESCRIPTOR_REQUEST);
constexpr USHORT TransferUrbSize = sizeof(URB_BULK_OR_INTERRUPT_TRANSFER);
constexpr USHORT VendorUrbSize = sizeof(URB_CONTROL_VENDOR_OR_CLASS_REQUEST);
// The reserved request-type bits of the reader's vendor requests.
constexpr UCHAR VendorReservedBits = 4;

// A zeroed URB; none, with the caller's warning, when no memory is left.
PURB AllocateUrb(PCSTR caller, USHORT bytes)
{
    // The block comes from nonpaged pool because the bus driver and the completion routine may
    // touch it at raised IRQL, where a page fault is not allowed. It carries GenericPoolTag, so it
    // has to be freed with that same tag.
    auto *urb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, bytes, GenericPoolTag));
    if (urb == nullptr) {
        USB_WARN("%s: Allocate URB (%d bytes) failed\n", caller, bytes);
        return nullptr;
    }
    RtlZeroMemory(urb, bytes);
    return urb;
}

// Clears and rebuilds the URB on each call, so one allocation can serve several reads in a row.
// The USB stack writes the count it really transferred back into TransferBufferLength, and moved
// takes it from there. It is filled in after a failed request too, so callers check the status
// before they use it.
NTSTATUS ReadDescriptor(USBDevRecord *record, PURB urb, UCHAR type, UCHAR index, PVOID buffer, ULONG length,
                        ULONG &moved)
{
    RtlZeroMemory(urb, DescriptorUrbSize);
    UsbBuildGetDescriptorRequest(urb, DescriptorUrbSize, type, index, 0, buffer, nullptr, length, nullptr);
    const NTSTATUS status = USBDevSyncPassURB(record, urb);
    moved = urb->UrbControlDescriptorRequest.TransferBufferLength;
    return status;
}

// Completion routine for packets sent by USBDevAsyncPassURB. By the time it runs, the current
// stack location is again the packet's first one, where the sender stored the free context, the
// callback, the caller's context and the caller's request. The four argument slots are taken by
// those, so the free routine travels as the completion context instead. It may run at
// DISPATCH_LEVEL, and so may the free routine and the callback that it leads to.
NTSTATUS USBDevAsyncPassURBCB(PDEVICE_OBJECT device, PIRP irp, PVOID context)
{
    USB_INFO("USBDevAsyncPassURBCB(%p, %p, %p) entered\n", static_cast<void *>(device), static_cast<void *>(irp),
             context);
    const auto freeRoutine = reinterpret_cast<USBDevFreeRoutine>(context);
    // The status and the four stored values are copied to locals first, because they live inside
    // the packet that IoFreeIrp is about to release.
    const NTSTATUS status = irp->IoStatus.Status;
    PIO_STACK_LOCATION kept = IoGetCurrentIrpStackLocation(irp);
    auto *urb = static_cast<PURB>(kept->Parameters.Others.Argument1);
    const auto callback = reinterpret_cast<USBDevCallback>(kept->Parameters.Others.Argument2);
    PVOID callerContext = kept->Parameters.Others.Argument3;
    auto *callerIrp = static_cast<PIRP>(kept->Parameters.Others.Argument4);
    IoFreeIrp(irp);
    // Ownership of the URB passes to the free routine here. The packet is already back in the
    // pool, so a callback may start the next transfer at once.
    freeRoutine(urb, callback, callerContext, callerIrp, status);
    // The packet is gone: nobody may touch it again.
    return STATUS_MORE_PROCESSING_REQUIRED;
}

} // namespace

// Must come before any other call on the record. The zeroing gives ConfigDesc its null and NumEP
// its 0, which the later checks read as "not read yet" and "no endpoints". Running it on a record
// that holds a configuration would lose the pointer to that allocation.
NTSTATUS USBDevInit(USBDevRecord *record, PDEVICE_OBJECT lower)
{
    RtlZeroMemory(record, sizeof *record);
    record->LowerDevice = lower;
    return STATUS_SUCCESS;
}

void USBDevRelease(USBDevRecord *record)
{
    // The null test and the reset below allow a release before a configuration was read and a
    // second release after it. USBDevReadConfigDesc relies on this when it replaces an older copy.
    if (record->ConfigDesc != nullptr)
        ExFreePoolWithTag(record->ConfigDesc, GenericPoolTag);
    record->ConfigDesc = nullptr;
}

NTSTATUS USBDevCallLower(USBDevRecord *record, PIRP irp) { return IoCallDriver(record->LowerDevice, irp); }

// Sends a URB and blocks until it has completed, so it may be called only at PASSIVE_LEVEL. The
// caller keeps the URB and frees it afterwards, whatever the status. The request packet is
// different: the I/O manager frees a packet built by IoBuildDeviceIoControlRequest when it
// completes, so nothing here does.
NTSTATUS USBDevSyncPassURB(USBDevRecord *record, PURB urb)
{
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK status{};
    PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, record->LowerDevice, nullptr, 0, nullptr, 0,
                                             TRUE, &done, &status);
    if (irp == nullptr) {
        USB_WARN("USBDevSyncPassURB: IoBuildDeviceIoControlRequest failed\n");
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // The internal submit request carries no input or output buffer. The USB stack looks for the
    // URB in the first argument of its own stack location, which is still the next one at this
    // point.
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
    const NTSTATUS sent = USBDevCallLower(record, irp);
    // Any value but STATUS_PENDING means that the lower driver has finished already, and the
    // returned value is the result, so there is nothing to wait for.
    if (sent != STATUS_PENDING)
        return sent;
    // The wait has no time limit. The event and the status block are on this stack and the I/O
    // manager writes to both at completion, so returning earlier would let it write into a dead
    // frame.
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    return status.Status;
}

NTSTATUS USBDevReadDevDesc(USBDevRecord *record)
{
    PURB urb = AllocateUrb("USBDevReadDevDesc", DescriptorUrbSize);
    if (urb == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    ULONG moved = 0;
    NTSTATUS status = ReadDescriptor(record, urb, USB_DEVICE_DESCRIPTOR_TYPE, 0, &record->DevDesc,
                                     sizeof record->DevDesc, moved);
    ExFreePoolWithTag(urb, GenericPoolTag);
    // A successful request may still have moved too little. If the device sends 8 of the 18 bytes,
    // moved is 8 and the descriptor is refused even though the status was a success. The device's
    // own length and type fields must agree as well.
    if (NT_SUCCESS(status) && (moved != sizeof record->DevDesc || record->DevDesc.bLength != sizeof record->DevDesc ||
                               record->DevDesc.bDescriptorType != USB_DEVICE_DESCRIPTOR_TYPE)) {
        USB_WARN("USBDevReadDevDesc: device descriptor of %lu bytes (bLength %d) refused\n",
                 static_cast<unsigned long>(moved), record->DevDesc.bLength);
        status = STATUS_DEVICE_DATA_ERROR;
    }
    return status;
}

// This getter and the next two read the stored descriptor without a check. Until USBDevReadDevDesc
// has succeeded, their values mean nothing; straight after USBDevInit they are 0.
USHORT USBDevGetVendorId(const USBDevRecord *record) { return record->DevDesc.idVendor; }
USHORT USBDevGetProductId(const USBDevRecord *record) { return record->DevDesc.idProduct; }
UCHAR USBDevGetNumConfig(const USBDevRecord *record) { return record->DevDesc.bNumConfigurations; }

// Reads the configuration in two passes, since its full size is known only from its header. For
// one interface with two bulk endpoints the first pass fetches 9 bytes that announce 9 + 9 + 7 + 7
// = 32; then 32 bytes are allocated and the whole set is read again from the start. The same URB
// serves both passes.
NTSTATUS USBDevReadConfigDesc(USBDevRecord *record, ULONG index)
{
    PURB urb = AllocateUrb("USBDevReadConfigDesc", DescriptorUrbSize);
    if (urb == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    USB_CONFIGURATION_DESCRIPTOR header{};
    ULONG moved = 0;
    const auto configIndex = static_cast<UCHAR>(index);
    NTSTATUS status = ReadDescriptor(record, urb, USB_CONFIGURATION_DESCRIPTOR_TYPE, configIndex, &header,
                                     sizeof header, moved);
    if (!NT_SUCCESS(status)) {
        USB_WARN("USBDevReadConfigDesc: 1st call USBDevSyncPassURB failed(0x%X)\n", status);
        ExFreePoolWithTag(urb, GenericPoolTag);
        return status;
    }
    // A total below the header's own size would lead to an allocation too small for the
    // wTotalLength field that is checked after the second read.
    if (moved != sizeof header || header.bLength != sizeof header || header.wTotalLength < sizeof header) {
        USB_WARN("USBDevReadConfigDesc: configuration header of %lu bytes (total %d) refused\n",
                 static_cast<unsigned long>(moved), header.wTotalLength);
        ExFreePoolWithTag(urb, GenericPoolTag);
        return STATUS_DEVICE_DATA_ERROR;
    }
    const USHORT total = header.wTotalLength;
    // The older copy goes only once the new header has been accepted, so a failure before this
    // point leaves the record's configuration as it was.
    USBDevRelease(record);
    record->ConfigDesc = static_cast<PUSB_CONFIGURATION_DESCRIPTOR>(
        ExAllocatePoolWithTag(NonPagedPool, total, GenericPoolTag));
    if (record->ConfigDesc == nullptr) {
        USB_WARN("USBDevReadConfigDesc: Allocate ConfigDesc(%d bytes) failed\n", total);
        ExFreePoolWithTag(urb, GenericPoolTag);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    status = ReadDescriptor(record, urb, USB_CONFIGURATION_DESCRIPTOR_TYPE, configIndex, record->ConfigDesc, total,
                            moved);
    ExFreePoolWithTag(urb, GenericPoolTag);
    // The copy is parsed by its own wTotalLength later: it must say what
    // was allocated and read.
    if (NT_SUCCESS(status) && (moved != total || record->ConfigDesc->wTotalLength != total)) {
        USB_WARN("USBDevReadConfigDesc: configuration of %lu bytes, announced %d, refused\n",
                 static_cast<unsigned long>(moved), total);
        USBDevRelease(record);
        status = STATUS_DEVICE_DATA_ERROR;
    }
    return status;
}

// Returns 0 both when no configuration was read and when the descriptor itself says 0; only the
// first case is traced.
ULONG USBDevGetNumInterface(const USBDevRecord *record)
{
    if (record->ConfigDesc == nullptr) {
        USB_WARN("USBDevGetNumInterface: Config Desc not read\n");
        return 0;
    }
    return record->ConfigDesc->bNumInterfaces;
}

// Finds the interface in the stored configuration, selects the configuration with it and copies
// the resulting pipes into the endpoint table. USBDevReadConfigDesc must have succeeded before.
// The pipe handles that endpoint transfers need exist only after this request has completed.
NTSTATUS USBDevInitInterface(USBDevRecord *record, ULONG interfaceNumber, ULONG alternateSetting)
{
    if (record->ConfigDesc == nullptr) {
        USB_WARN("USBDevInitInterface: not config desc read\n");
        return STATUS_INTERNAL_ERROR;
    }
    // The number and the alternate setting pick the interface; each -1 leaves class, subclass or
    // protocol out of the search.
    PUSB_INTERFACE_DESCRIPTOR found = USBD_ParseConfigurationDescriptorEx(
        record->ConfigDesc, record->ConfigDesc, static_cast<LONG>(interfaceNumber), static_cast<LONG>(alternateSetting),
        -1, -1, -1);
    if (found == nullptr) {
        USB_WARN(
            "USBDevInitInterface: USBD_ParseConfigurationDescriptorEx interface(%lu) alternateSetting(%lu) failed\n",
            static_cast<unsigned long>(interfaceNumber), static_cast<unsigned long>(alternateSetting));
        return STATUS_INTERNAL_ERROR;
    }
    // The entry with a null descriptor ends the list. USBD_CreateConfigurationRequestEx sets
    // Interface in the first entry to point at that interface's part of the URB.
    USBD_INTERFACE_LIST_ENTRY list[2] = {{found, nullptr}, {nullptr, nullptr}};
    PURB urb = USBD_CreateConfigurationRequestEx(record->ConfigDesc, list);
    if (urb == nullptr) {
        USB_WARN("USBDevInitInterface: USBD_CreateConfigurationRequestEx %lu interfaces failed\n",
                 static_cast<unsigned long>(interfaceNumber));
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    const NTSTATUS status = USBDevSyncPassURB(record, urb);
    if (!NT_SUCCESS(status)) {
        USB_WARN("USBDevInitInterface: USBDevSyncPassURB return failed status(0x%X)\n", status);
        ExFreePool(urb);
        return status;
    }
    // This points into the URB, so everything wanted from it has to be copied before the URB is
    // freed below.
    PUSBD_INTERFACE_INFORMATION info = list[0].Interface;
    DRIVER_ASSERT(info->NumberOfPipes <= USBDevMaxEndpoints);
    // No entry past the table's last, whatever the interface reports.
    const ULONG kept = info->NumberOfPipes < USBDevMaxEndpoints ? info->NumberOfPipes : USBDevMaxEndpoints;
    for (ULONG i = 0; i < kept; ++i) {
        const USBD_PIPE_INFORMATION &pipe = info->Pipes[i];
        USBDevEPInfo &ep = record->EPs[i];
        ep.Address = pipe.EndpointAddress;
        ep.Handle = pipe.PipeHandle;
        // The top bit of an endpoint address gives the direction: 0x81 is stored as USBDEV_EP_IN,
        // 0x02 as USBDEV_EP_OUT.
        ep.Direction = (pipe.EndpointAddress & USB_ENDPOINT_DIRECTION_MASK) ? USBDEV_EP_IN : USBDEV_EP_OUT;
        DRIVER_ASSERT(pipe.PipeType >= UsbdPipeTypeControl && pipe.PipeType <= UsbdPipeTypeInterrupt);
        ep.Type = static_cast<ULONG>(pipe.PipeType);
        ep.MaxPacketSize = pipe.MaximumPacketSize;
        ep.MaxTransferSize = pipe.MaximumTransferSize;
    }
    // NumEP is the bound that USBDevGetEPInfo and USBDevEPAsyncRW test against, so it is set after
    // the entries it covers have been filled.
    record->NumEP = kept;
    // The USB library allocated this URB, not AllocateUrb, so it is freed without GenericPoolTag.
    ExFreePool(urb);
    return STATUS_SUCCESS;
}

ULONG USBDevGetNumEP(const USBDevRecord *record) { return record->NumEP; }

// The index is a position in the endpoint table, not an endpoint address. The result points into
// the record itself, so it is valid no longer than the record, and a new USBDevInitInterface
// overwrites what it shows.
USBDevEPInfo *USBDevGetEPInfo(USBDevRecord *record, LONG index)
{
    if (index < 0 || static_cast<ULONG>(index) >= record->NumEP) {
        USB_WARN("USBDevGetEPInfo: epNo(%ld) >= numEP(%lu)\n", static_cast<long>(index),
                 static_cast<unsigned long>(record->NumEP));
        return nullptr;
    }
    return &record->EPs[index];
}

// Sends the URB in a packet of its own and returns without waiting. A failure means that nothing
// was sent: neither the free routine nor the callback will run, and the URB is still the caller's.
// After a success both belong to the completion, whatever becomes of the transfer.
NTSTATUS USBDevAsyncPassURB(USBDevRecord *record, PURB urb, USBDevFreeRoutine freeRoutine, PVOID freeContext,
                            USBDevCallback callback, PVOID context, PIRP irp, PIRP *sent)
{
    DRIVER_ASSERT(record != nullptr && urb != nullptr && freeRoutine != nullptr);
    USB_INFO("USBDevAsyncPassURB(%p, %p, %p, %p, %p, %p, %p) entered\n", static_cast<void *>(record),
             static_cast<void *>(urb), reinterpret_cast<void *>(freeRoutine), freeContext,
             reinterpret_cast<void *>(callback), context, static_cast<void *>(irp));
    // One location more than the lower stack needs: with a StackSize of 3 the packet gets 4, the
    // first for this layer's values and three for the drivers below.
    const CCHAR locations = static_cast<CCHAR>(record->LowerDevice->StackSize + 1);
    PIRP own = IoAllocateIrp(locations, FALSE);
    if (own == nullptr) {
        USB_WARN("USBDevAsyncPassURB: IoAllocateIrp(%d) failed\n", locations);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // The first location keeps what the completion needs.
    IoSetNextIrpStackLocation(own);
    // Stepping to the first location made it current, which leaves the next one for the lower
    // driver. Lower drivers do not use this location, so the values are still there at completion.
    PIO_STACK_LOCATION kept = IoGetCurrentIrpStackLocation(own);
    kept->Parameters.Others.Argument1 = freeContext;
    kept->Parameters.Others.Argument2 = reinterpret_cast<PVOID>(callback);
    kept->Parameters.Others.Argument3 = context;
    kept->Parameters.Others.Argument4 = irp;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(own);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = urb;
    // The three TRUE values ask for the routine on success, on error and on cancellation. Without
    // any one of them that outcome would leave the packet and the URB unreleased.
    IoSetCompletionRoutine(own, USBDevAsyncPassURBCB, reinterpret_cast<PVOID>(freeRoutine), TRUE, TRUE, TRUE);
    // The pointer is handed out before the send because the packet may complete and be freed
    // inside the call below. A caller that keeps it, to cancel for instance, must stop using it
    // once its callback has run.
    if (sent != nullptr)
        *sent = own;
    // The result is dropped on purpose: a failure from the lower driver also reaches the
    // completion routine. Returning it here would make PassOwnUrb free a URB that the completion
    // has already freed.
    USBDevCallLower(record, own);
    return STATUS_SUCCESS;
}

// Free routine for endpoint transfers. It expects the URB itself as the free context, and reads
// the transferred length before the block goes back to the pool. The callback is optional and runs
// last, when the URB no longer exists.
void USBDevEPAsyncRWCB(PURB urb, USBDevCallback callback, PVOID context, PIRP irp, NTSTATUS status)
{
    const ULONG length = urb->UrbBulkOrInterruptTransfer.TransferBufferLength;
    ExFreePoolWithTag(urb, GenericPoolTag);
    if (callback != nullptr)
        callback(context, irp, status, length);
}

// The counterpart for vendor requests. It differs only in the URB layout from which the length is
// read, so each free routine must be paired with the matching kind of URB.
void USBDevAsyncCtrlCB(PURB urb, USBDevCallback callback, PVOID context, PIRP irp, NTSTATUS status)
{
    const ULONG length = urb->UrbControlVendorClassRequest.TransferBufferLength;
    ExFreePoolWithTag(urb, GenericPoolTag);
    if (callback != nullptr)
        callback(context, irp, status, length);
}

namespace {

// Sends a URB of the caller's own; the completion's free routine releases
// it, and this one when it does not go out.
NTSTATUS PassOwnUrb(PCSTR caller, USBDevRecord *record, PURB urb, USBDevFreeRoutine freeRoutine,
                    USBDevCallback callback, PVOID context, PIRP irp, PIRP *sent)
{
    // The URB is passed twice, as the request to send and as the free context, and the completion
    // hands the second one to the free routine.
    const NTSTATUS status = USBDevAsyncPassURB(record, urb, freeRoutine, urb, callback, context, irp, sent);
    if (!NT_SUCCESS(status)) {
        USB_WARN("%s: USBDevAsyncPassURB failed(0x%X)\n", caller, status);
        ExFreePoolWithTag(urb, GenericPoolTag);
        return status;
    }
    return STATUS_SUCCESS;
}

} // namespace

NTSTATUS USBDevEPAsyncRW(BOOLEAN read, USBDevRecord *record, LONG endpoint, PVOID buffer, PMDL mdl, LONG length,
                         USBDevCallback callback, PVOID context, PIRP irp, PIRP *sent)
{
    DRIVER_ASSERT(record != nullptr);
    DRIVER_ASSERT(buffer != nullptr || mdl != nullptr);
    DRIVER_ASSERT(length > 0);
    USB_INFO("USBDevEPAsyncRW(%p, %ld, %p, %p, %ld, %p, %p, %p, %s, %p) entered\n", static_cast<void *>(record),
             static_cast<long>(endpoint), buffer, static_cast<void *>(mdl), static_cast<long>(length),
             reinterpret_cast<void *>(callback), context, static_cast<void *>(irp), read ? "Read" : "Write",
             static_cast<void *>(sent));
    // NumEP is 0 until an interface has been selected, so every transfer before that is refused
    // here rather than sent with an empty handle.
    if (endpoint < 0 || static_cast<ULONG>(endpoint) >= record->NumEP) {
        USB_WARN("USBDevEPAsyncRW: epNo(%ld) >= numEP(%lu)\n", static_cast<long>(endpoint),
                 static_cast<unsigned long>(record->NumEP));
        return STATUS_INTERNAL_ERROR;
    }
    PURB urb = AllocateUrb("USBDevEPAsyncRW", TransferUrbSize);
    if (urb == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    // On a read, fewer bytes than requested count as success. The callback's length tells how many
    // came: a 64-byte read answered with 10 bytes reports 10.
    const ULONG flags = read ? USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK : USBD_TRANSFER_DIRECTION_OUT;
    // One builder serves bulk and interrupt endpoints alike; the pipe handle decides which it is.
    UsbBuildInterruptOrBulkTransferRequest(urb, TransferUrbSize, record->EPs[endpoint].Handle, buffer, mdl,
                                           static_cast<ULONG>(length), flags, nullptr);
    return PassOwnUrb("USBDevEPAsyncRW", record, urb, USBDevEPAsyncRWCB, callback, context, irp, sent);
}

// Sends a vendor request to the device as a whole, with index 0. Unlike an endpoint transfer it
// accepts a length of 0, for a request without data, but the assertion still wants a buffer or an
// MDL.
NTSTATUS USBDevAsyncSendRecvCtrl(BOOLEAN send, LONG length, USBDevRecord *record, UCHAR request, USHORT value,
                                 PVOID buffer, PMDL mdl, USBDevCallback callback, PVOID context, PIRP irp, PIRP *sent)
{
    DRIVER_ASSERT(record != nullptr);
    DRIVER_ASSERT(buffer != nullptr || mdl != nullptr);
    DRIVER_ASSERT(length >= 0);
    USB_INFO("USBDevAsyncSendRecvCtrl(%p, 0x%X, 0x%X, %p, %p, %ld, %p, %p, %p, %s, %p) entered\n",
             static_cast<void *>(record), request, value, buffer, static_cast<void *>(mdl), static_cast<long>(length),
             reinterpret_cast<void *>(callback), context, static_cast<void *>(irp), send ? "Send" : "Receive",
             static_cast<void *>(sent));
    PURB urb = AllocateUrb("USBDevAsyncSendRecvCtrl", VendorUrbSize);
    if (urb == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    const ULONG flags = send ? USBD_TRANSFER_DIRECTION_OUT : USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK;
    UsbBuildVendorRequest(urb, URB_FUNCTION_VENDOR_DEVICE, VendorUrbSize, flags, VendorReservedBits, request, value, 0,
                          buffer, mdl, static_cast<ULONG>(length), nullptr);
    return PassOwnUrb("USBDevAsyncSendRecvCtrl", record, urb, USBDevAsyncCtrlCB, callback, context, irp, sent);
}

// Fixes the direction to read and passes on the status of USBDevEPAsyncRW, so the same ownership
// rules apply.
NTSTATUS USBDevEPASyncRead(USBDevRecord *record, LONG endpoint, PVOID buffer, PMDL mdl, LONG length,
                           USBDevCallback callback, PVOID context, PIRP irp, PIRP *sent)
{
    DRIVER_ASSERT(buffer != nullptr || mdl != nullptr);
    DRIVER_ASSERT(length > 0);
    return USBDevEPAsyncRW(TRUE, record, endpoint, buffer, mdl, length, callback, context, irp, sent);
}

// Fixes the direction to send. The length moves from behind the buffers to the second place in the
// call below.
NTSTATUS USBDevAsyncSendCtrl(USBDevRecord *record, UCHAR request, USHORT value, PVOID buffer, PMDL mdl, LONG length,
                             USBDevCallback callback, PVOID context, PIRP irp, PIRP *sent)
{
    DRIVER_ASSERT(buffer != nullptr || mdl != nullptr);
    DRIVER_ASSERT(length >= 0);
    return USBDevAsyncSendRecvCtrl(TRUE, length, record, request, value, buffer, mdl, callback, context, irp, sent);
}
