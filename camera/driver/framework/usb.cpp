// The framework's USB side: the synchronous request every routine uses,
// reading and selecting the configuration, classifying the pipes, pipe and
// port requests, vendor requests and the choice of alternate setting.

#include <cstring>

#include "camera/driver/framework/records.h"

namespace camframe {

namespace {

// Both limits are in units of 100 ns, 10,000 to the millisecond.
constexpr LONGLONG SynchronousLimit = 5 * 1000 * 10000LL; // 5 s
constexpr LONGLONG PortLimit = 30 * 10000LL;              // 30 ms

// Stops the completion here, so the I/O manager leaves the request alone and SendInternal can
// still read its status and free it.
NTSTATUS SignalDone(PDEVICE_OBJECT, PIRP, PVOID event)
{
    KeSetEvent(static_cast<PKEVENT>(event), 0, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Sends an internal control to the bus and waits at most the limit; a
// request that overruns is cancelled and waited for, and reported as
// the overrun status.
NTSTATUS SendInternal(Device *dev, ULONG code, PVOID argument, LONGLONG limit, NTSTATUS overrun)
{
    // Checked before dev->Bus is touched.
    if (dev->State == DeviceReleased)
        return STATUS_DEVICE_DATA_ERROR;
    PIRP irp = IoAllocateIrp(dev->Bus->StackSize, FALSE);
    if (irp == nullptr)
        return STATUS_UNSUCCESSFUL;
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = code;
    next->Parameters.Others.Argument1 = argument;
    // Asked for on success, error and cancel alike; an outcome without the signal would leave the
    // waits below hanging.
    IoSetCompletionRoutine(irp, SignalDone, &done, TRUE, TRUE, TRUE);
    NTSTATUS status = IoCallDriver(dev->Bus, irp);
    LARGE_INTEGER timeout;
    // A negative timeout is relative to now, a positive one would be an absolute time.
    timeout.QuadPart = -limit;
    if (KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, &timeout) == STATUS_TIMEOUT) {
        IoCancelIrp(irp);
        // The event is on this stack and the bus still holds the request, so the wait after
        // cancelling has no limit: returning early would leave the completion writing to a dead
        // frame. The overrun status is reported even if the request finished in the meantime.
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        status = overrun;
    } else {
        status = irp->IoStatus.Status;
    }
    IoFreeIrp(irp);
    return status;
}

} // namespace

// UsbLock lets one URB through at a time and is held for the whole wait, so callers must be at a
// level where they may block and must not hold the lock already. The result is the request's
// status; the URB's own is for the caller to check.
NTSTATUS SyncRequest(Device *dev, PURB urb)
{
    KeWaitForSingleObject(&dev->UsbLock, Executive, KernelMode, FALSE, nullptr);
    const NTSTATUS status = SendInternal(dev, IOCTL_INTERNAL_USB_SUBMIT_URB, urb, SynchronousLimit, STATUS_IO_TIMEOUT);
    KeReleaseSemaphore(&dev->UsbLock, 0, 1, FALSE);
    return status;
}

// Does not take UsbLock, so a port can be asked about while a URB is still waiting, and gives up
// far sooner than SyncRequest.
NTSTATUS PortRequest(Device *dev, ULONG code, PULONG status)
{
    return SendInternal(dev, code, status, PortLimit, STATUS_UNSUCCESSFUL);
}

// Looked up in the stored interface at each call, because selecting an alternate setting replaces
// the handles. Null for a negative or too large index, or before the device is configured.
USBD_PIPE_HANDLE PipeHandle(Device *dev, LONG pipe)
{
    if (pipe < 0 || dev->Interface == nullptr || static_cast<ULONG>(pipe) >= dev->Interface->NumberOfPipes)
        return nullptr;
    return dev->Interface->Pipes[pipe].PipeHandle;
}

NTSTATUS PipeRequest(Device *dev, USHORT function, LONG pipe)
{
    // A pipe Classify did not find is negative; there is nothing to send, and that counts as
    // success, so callers need not test for it.
    if (pipe < 0)
        return STATUS_SUCCESS;
    URB urb{};
    urb.UrbHeader.Function = function;
    urb.UrbHeader.Length = sizeof(URB_PIPE_REQUEST);
    urb.UrbPipeRequest.PipeHandle = PipeHandle(dev, pipe);
    return SyncRequest(dev, &urb);
}

namespace {

NTSTATUS ReadDescriptor(Device *dev, UCHAR type, PVOID buffer, ULONG length, ULONG &read)
{
    URB urb{};
    UsbBuildGetDescriptorRequest(&urb, sizeof(URB_CONTROL_DESCRIPTOR_REQUEST), type, 0, 0, buffer, nullptr, length,
                                 nullptr);
    const NTSTATUS status = SyncRequest(dev, &urb);
    // The bus writes the bytes it moved over the length asked for; callers compare this with what
    // they need.
    read = urb.UrbControlDescriptorRequest.TransferBufferLength;
    // The request can succeed while the URB in it failed, so both have to be good.
    return NT_SUCCESS(status) && !USBD_SUCCESS(urb.UrbHeader.Status) ? STATUS_UNSUCCESSFUL : status;
}

// A configuration whose sub-descriptors each lie within it and none is
// empty; a shorter or changing one is refused before anything reads it.
bool WellFormed(const UCHAR *bytes, ULONG length)
{
    if (length < sizeof(USB_CONFIGURATION_DESCRIPTOR))
        return false;
    const auto *c = reinterpret_cast<const USB_CONFIGURATION_DESCRIPTOR *>(bytes);
    // The total must equal the bytes read, so the walk below stays within the buffer.
    if (c->bLength < sizeof(USB_CONFIGURATION_DESCRIPTOR) || c->wTotalLength != length)
        return false;
    for (ULONG at = 0; at < length;) {
        const UCHAR n = bytes[at];
        // A zero length would never advance the walk. Lengths of 9, 9, 7 and 7 end exactly at 32;
        // if the last were 9, it would reach 34 and be refused.
        if (n == 0 || (at + 1 < length && n < 2) || at + n > length)
            return false;
        at += n;
    }
    return true;
}

// Reads 64 bytes first and, if the descriptor announces more, once again at its full size. On
// success the caller owns the buffer and frees it with PoolTagWdm; on failure it is already freed.
NTSTATUS ReadConfiguration(Device *dev, PUSB_CONFIGURATION_DESCRIPTOR &out)
{
    ULONG size = 64;
    for (;;) {
        auto *buffer = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, size, PoolTagWdm));
        if (buffer == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        ULONG read = 0;
        NTSTATUS status = ReadDescriptor(dev, USB_CONFIGURATION_DESCRIPTOR_TYPE, buffer, size, read);
        // wTotalLength lies in the fixed part, so that part must have arrived before it is read.
        if (!NT_SUCCESS(status) || read < sizeof(USB_CONFIGURATION_DESCRIPTOR)) {
            ExFreePoolWithTag(buffer, PoolTagWdm);
            return NT_SUCCESS(status) ? STATUS_INVALID_PARAMETER : status;
        }
        const ULONG total = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(buffer)->wTotalLength;
        // Taken at most once, since size is then above 64. A total of 200 frees the first buffer
        // and reads 200 bytes; a total of 64 or less is complete already.
        if (total > size && size == 64) {
            ExFreePoolWithTag(buffer, PoolTagWdm);
            size = total;
            continue;
        }
        // The second read must give the total the first one announced.
        if (read != total || !WellFormed(buffer, total)) {
            ExFreePoolWithTag(buffer, PoolTagWdm);
            return STATUS_INVALID_PARAMETER;
        }
        out = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(buffer);
        return STATUS_SUCCESS;
    }
}

// Sorts the pipes by the flags OnConfigure gave them. A data pipe serves one stream and counts 1,
// a shared one serves both and counts 2; more than 2 is refused, as is a device with neither an
// isochronous nor a bulk data pipe. If several pipes fit a role the last one wins, except for bulk
// out, where the first does.
NTSTATUS Classify(Device *dev)
{
    ULONG streams = 0;
    dev->SyncPipe = dev->IsoPipe = dev->BulkPipe = dev->BulkOutPipe = NoPipe;
    dev->IsoStream = dev->BulkStream = NoStream;
    dev->SharedPipe = FALSE;
    for (ULONG i = 0; i < dev->PipeCount; ++i) {
        const Pipe &p = dev->Pipes[i];
        const bool in = p.Direction == 1;
        if (p.TransferType == UsbdPipeTypeBulk && !in && dev->BulkOutPipe == NoPipe)
            dev->BulkOutPipe = static_cast<LONG>(i);
        if (p.Flag == CAMFRAME_PIPE_DATA && p.Association != CAMFRAME_ASSOC_BOTH && in) {
            const UCHAR stream = p.Association == CAMFRAME_ASSOC_STILL ? 1 : 0;
            // Tests the low bit of the USBD pipe type: isochronous is 1 and bulk is 2.
            if (p.TransferType & 1) {
                dev->IsoPipe = static_cast<LONG>(i);
                dev->IsoStream = stream;
            } else if (p.TransferType & 2) {
                dev->BulkPipe = static_cast<LONG>(i);
                dev->BulkStream = stream;
            }
            streams += 1;
        } else if (p.Flag == CAMFRAME_PIPE_SHARED && (p.Association & 3) && in) {
            if (p.TransferType & 1) {
                dev->IsoPipe = static_cast<LONG>(i);
                dev->IsoStream = 0;
            } else if (p.TransferType & 2) {
                dev->BulkPipe = static_cast<LONG>(i);
                dev->BulkStream = 0;
            }
            streams += 2;
            dev->SharedPipe = TRUE;
        } else if (p.Flag == CAMFRAME_PIPE_SYNC && (p.TransferType & 1) && in) {
            dev->SyncPipe = static_cast<LONG>(i);
        }
    }
    if (streams != 0)
        dev->StreamCount = streams;
    // A shared pipe together with a data pipe gives 3 and fails here.
    if ((dev->IsoPipe == NoPipe && dev->BulkPipe == NoPipe) || streams > 2)
        return STATUS_INVALID_PARAMETER;
    return STATUS_SUCCESS;
}

// Copies Length bytes, not the size of the type, which has room for one pipe only. The caller owns
// the copy; null when the pool is exhausted.
PUSBD_INTERFACE_INFORMATION CopyInterface(const USBD_INTERFACE_INFORMATION &from)
{
    auto *copy = static_cast<PUSBD_INTERFACE_INFORMATION>(ExAllocatePoolWithTag(NonPagedPool, from.Length, PoolTagWdm));
    if (copy != nullptr)
        std::memcpy(copy, &from, from.Length);
    return copy;
}

} // namespace

// Reads the descriptors, lets the minidriver assign the pipes, selects the configuration and keeps
// what later calls need in dev. Only the temporary blocks are freed here; on failure what was
// already stored in dev stays there for ReleaseUsb.
NTSTATUS Configure(Device *dev)
{
    // The locks come first, because the descriptor reads below already go through SyncRequest.
    KeInitializeSemaphore(&dev->ChannelLock, 1, 1);
    KeInitializeSemaphore(&dev->UsbLock, 1, 1);
    dev->DeviceDescriptor = static_cast<PUSB_DEVICE_DESCRIPTOR>(
        ExAllocatePoolWithTag(NonPagedPool, sizeof(USB_DEVICE_DESCRIPTOR), PoolTagWdm));
    if (dev->DeviceDescriptor == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    ULONG read = 0;
    NTSTATUS status = ReadDescriptor(dev, USB_DEVICE_DESCRIPTOR_TYPE, dev->DeviceDescriptor,
                                     sizeof(USB_DEVICE_DESCRIPTOR), read);
    if (!NT_SUCCESS(status))
        return status;
    PUSB_CONFIGURATION_DESCRIPTOR configuration = nullptr;
    if (status = ReadConfiguration(dev, configuration); !NT_SUCCESS(status))
        return status;
    const ULONG interfaces = configuration->bNumInterfaces;
    // One entry more than there are interfaces: an empty descriptor ends the list for
    // USBD_CreateConfigurationRequestEx.
    auto *list = static_cast<PUSBD_INTERFACE_LIST_ENTRY>(
        ExAllocatePoolWithTag(NonPagedPool, (interfaces + 1) * sizeof(USBD_INTERFACE_LIST_ENTRY), PoolTagWdm));
    PURB select = nullptr;
    PUSHORT entries = nullptr;
    if (list != nullptr) {
        for (ULONG i = 0; i < interfaces; ++i)
            list[i] = {
                USBD_ParseConfigurationDescriptorEx(configuration, configuration, static_cast<LONG>(i), -1, -1, -1, -1),
                nullptr};
        list[interfaces] = {nullptr, nullptr};
        select = interfaces > 0 && list[0].InterfaceDescriptor != nullptr
                     ? USBD_CreateConfigurationRequestEx(configuration, list)
                     : nullptr;
    }
    status = select == nullptr ? STATUS_INSUFFICIENT_RESOURCES : STATUS_SUCCESS;
    // Points into the select request, which must stay allocated until the pipes and the interface
    // have been copied out.
    PUSBD_INTERFACE_INFORMATION first = select != nullptr ? list[0].Interface : nullptr;
    if (NT_SUCCESS(status)) {
        const ULONG pipes = first->NumberOfPipes;
        // The extra entry keeps the size above zero for an interface without pipes.
        entries = static_cast<PUSHORT>(ExAllocatePoolWithTag(NonPagedPool, (pipes + 1) * sizeof(USHORT), PoolTagWdm));
        if (entries == nullptr) {
            status = STATUS_INSUFFICIENT_RESOURCES;
        } else {
            std::memset(entries, 0, (pipes + 1) * sizeof(USHORT));
            // Called before the configuration is selected, so the interface it sees does not have
            // usable pipe handles yet.
            status = dev->Callbacks.OnConfigure(dev->Bus, dev->Cam, first, configuration, pipes, entries,
                                                dev->DeviceDescriptor);
        }
    }
    if (NT_SUCCESS(status)) {
        // The bus fills the pipe handles and packet sizes into the block first points to.
        status = SyncRequest(dev, select);
        if (NT_SUCCESS(status) && !USBD_SUCCESS(select->UrbHeader.Status))
            status = STATUS_UNSUCCESSFUL;
    }
    if (NT_SUCCESS(status)) {
        dev->PipeCount = first->NumberOfPipes;
        dev->Pipes = static_cast<Pipe *>(
            ExAllocatePoolWithTag(NonPagedPool, (dev->PipeCount + 1) * sizeof(Pipe), PoolTagWdm));
        dev->Interface = CopyInterface(*first);
        dev->Bulk = AllocatePipeSlots();
        if (dev->Pipes == nullptr || dev->Interface == nullptr || dev->Bulk == nullptr) {
            status = STATUS_INSUFFICIENT_RESOURCES;
        } else {
            for (ULONG i = 0; i < dev->PipeCount; ++i) {
                const USBD_PIPE_INFORMATION &p = first->Pipes[i];
                // Bit 7 of an endpoint address marks the IN direction. Each entry is split into
                // its low and high byte: 0x0301 gives 0x01 and then 0x03.
                dev->Pipes[i] = {static_cast<UCHAR>(p.PipeType & 3),
                                 static_cast<UCHAR>((p.EndpointAddress & 0x80) ? 1 : 0), p.MaximumPacketSize,
                                 static_cast<UCHAR>(entries[i] & 0xFF), static_cast<UCHAR>(entries[i] >> 8)};
            }
            status = Classify(dev);
            // Kept because choosing an alternate setting later has to name the configuration.
            dev->Configuration = select->UrbSelectConfiguration.ConfigurationHandle;
        }
    }
    if (entries != nullptr)
        ExFreePoolWithTag(entries, PoolTagWdm);
    // USBD allocated this request itself, so it is freed without the framework's tag.
    if (select != nullptr)
        ExFreePool(select);
    if (list != nullptr)
        ExFreePoolWithTag(list, PoolTagWdm);
    ExFreePoolWithTag(configuration, PoolTagWdm);
    if (!NT_SUCCESS(status))
        return status;
    // Last, with pipes and configuration in place, so the callback may already send requests to
    // the camera. Its status is the result of the whole configuration.
    return dev->Callbacks.OnInitialize(dev->Bus, dev->Cam);
}

// Takes a partly configured device as well, and the cleared pointers make a second call harmless
// and PipeHandle return null.
void ReleaseUsb(Device *dev)
{
    if (dev->DeviceDescriptor != nullptr)
        ExFreePoolWithTag(dev->DeviceDescriptor, PoolTagWdm);
    if (dev->Interface != nullptr)
        ExFreePoolWithTag(dev->Interface, PoolTagWdm);
    if (dev->Pipes != nullptr)
        ExFreePoolWithTag(dev->Pipes, PoolTagWdm);
    if (dev->Bulk != nullptr)
        ExFreePoolWithTag(dev->Bulk, PoolTagWdm);
    dev->Bulk = nullptr;
    dev->DeviceDescriptor = nullptr;
    dev->Interface = nullptr;
    dev->Pipes = nullptr;
}

} // namespace camframe

using namespace camframe;

// Below DISPATCH_LEVEL the request is sent and waited for; otherwise it is queued and
// STATUS_PENDING returned, with the outcome going to the completion. In the queued case length is
// read and written later too, so it must outlive the call just as the buffer does.
NTSTATUS CamFrameVendorRequest(PVOID cam, UCHAR request, USHORT value, USHORT index, PVOID buffer, PULONG length,
                               BOOLEAN read, CAMFRAME_COMPLETION completion, PVOID context)
{
    Device *dev = DeviceOf(cam);
    const ULONG bytes = length != nullptr ? *length : 0;
    if (KeGetCurrentIrql() >= DISPATCH_LEVEL) {
        // Runs later at passive level; the caller's buffer must stay.
        struct Asked {
            PVOID Cam;
            UCHAR Request;
            USHORT Value, Index;
            PVOID Buffer;
            PULONG Length;
            BOOLEAN Read;
            CAMFRAME_COMPLETION Completion;
            PVOID Context;
        };
        // The inner call gets no completion, so the caller's runs once, with the final status.
        const auto later = [](Asked &a) {
            const NTSTATUS s = CamFrameVendorRequest(a.Cam, a.Request, a.Value, a.Index, a.Buffer, a.Length, a.Read,
                                                     nullptr, nullptr);
            if (a.Completion != nullptr)
                a.Completion(a.Cam, a.Context, s);
        };
        return QueueDelayedWork(Asked{cam, request, value, index, buffer, length, read, completion, context}, later)
                   ? STATUS_PENDING
                   : STATUS_INSUFFICIENT_RESOURCES;
    }
    // The bus works on a nonpaged copy, so the caller's buffer may be pageable: filled before a
    // write, copied back after a read.
    PUCHAR copy = nullptr;
    if (bytes > 0) {
        copy = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, bytes, PoolTagWdm));
        if (copy == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        if (!read)
            std::memcpy(copy, buffer, bytes);
    }
    URB urb{};
    UsbBuildVendorRequest(&urb, URB_FUNCTION_VENDOR_DEVICE, sizeof(URB_CONTROL_VENDOR_OR_CLASS_REQUEST),
                          read ? USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK : 0, 0, request, value, index,
                          copy, nullptr, bytes, nullptr);
    const NTSTATUS status = SyncRequest(dev, &urb);
    // A short answer is allowed for reads: 8 bytes asked and 2 received set length to 2 and copy
    // 2. The minimum keeps the copy within the caller's buffer.
    if (NT_SUCCESS(status) && read && length != nullptr) {
        *length = std::min(bytes, urb.UrbControlVendorClassRequest.TransferBufferLength);
        std::memcpy(buffer, copy, *length);
    }
    if (copy != nullptr)
        ExFreePoolWithTag(copy, PoolTagWdm);
    // Runs before this function returns and for a failed request too; leaving early for want of
    // memory skips it.
    if (completion != nullptr)
        completion(cam, context, status);
    return status;
}

// Parks the transfers, selects the setting, takes over the new handles and then posts the
// transfers again. Once parking has succeeded, each way out must repost them, or streaming would
// stay stopped.
NTSTATUS CamFrameSelectAlternateSetting(PVOID cam, PUSBD_INTERFACE_INFORMATION interface)
{
    Device *dev = DeviceOf(cam);
    // What the bus carries on the old setting's pipes goes again on the new.
    if (!NT_SUCCESS(ParkTransfers(dev)))
        return STATUS_DEVICE_DATA_ERROR;
    // The interface ends in an array of pipes, so the request is sized by its Length and not by
    // the type.
    const ULONG bytes = offsetof(URB_SELECT_INTERFACE, Interface) + interface->Length;
    auto *urb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, bytes, PoolTagWdm));
    if (urb == nullptr) {
        RepostParkedTransfers(dev);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    std::memset(urb, 0, bytes);
    urb->UrbHeader.Function = URB_FUNCTION_SELECT_INTERFACE;
    urb->UrbHeader.Length = static_cast<USHORT>(bytes);
    urb->UrbSelectInterface.ConfigurationHandle = dev->Configuration;
    std::memcpy(&urb->UrbSelectInterface.Interface, interface, interface->Length);
    NTSTATUS status = SyncRequest(dev, urb);
    if (NT_SUCCESS(status) && USBD_SUCCESS(urb->UrbHeader.Status)) {
        const USBD_INTERFACE_INFORMATION &answer = urb->UrbSelectInterface.Interface;
        // The stored block was allocated for its own length, so only an answer of the same length
        // is copied over it.
        if (dev->Interface != nullptr && dev->Interface->Length == answer.Length) {
            std::memcpy(dev->Interface, &answer, answer.Length);
            // Only the packet size follows the setting; type, direction and the minidriver's
            // assignment stay as Configure set them.
            for (ULONG i = 0; i < dev->PipeCount && i < answer.NumberOfPipes; ++i)
                dev->Pipes[i].MaximumPacketSize = answer.Pipes[i].MaximumPacketSize;
        }
        // The caller's block also receives the answer, with the handles and packet sizes of the
        // new setting.
        std::memcpy(interface, &answer, answer.Length);
    } else if (NT_SUCCESS(status)) {
        status = STATUS_UNSUCCESSFUL;
    }
    ExFreePoolWithTag(urb, PoolTagWdm);
    // After the stored interface is updated, so that PipeHandle gives the new handles; on failure
    // they go back on the old ones.
    RepostParkedTransfers(dev);
    return status;
}
