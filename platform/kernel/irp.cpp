// Request packets: allocation, the stack locations, sending, completion and
// cancellation.

#include "platform/kernel/irp.h"

#include <new>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/irp_flags.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/rtl.h"
#include "platform/kernel/sync.h"

using kernel::BugCheck;

namespace {

constexpr ULONG IrpTag = kernel::PoolTag("Irp ");
constexpr ULONG MdlTag = kernel::PoolTag("Mdl ");
constexpr CSHORT TypeIrp = 6;
constexpr ULONG CANCEL_STATE_IN_COMPLETED_IRP = 0x48;

// One lock for the cancellation of all packets. IoCancelIrp takes it, and the cancel routine it
// calls has to release it.
KSPIN_LOCK cancelLock;

bool ShouldInvoke(UCHAR control, NTSTATUS status, bool cancelled)
{
    // The status picks the success or error flag, and a cancelled packet may qualify through the
    // third flag as well. A routine set for success only is skipped on STATUS_CANCELLED; one set
    // for cancel only runs even if the cancelled packet ended in success.
    return (control & (NT_SUCCESS(status) ? SL_INVOKE_ON_SUCCESS : SL_INVOKE_ON_ERROR)) != 0 ||
           (cancelled && (control & SL_INVOKE_ON_CANCEL) != 0);
}

// A request that a driver builds for a device below it, with the caller's
// event and status block: the I/O manager finishes and frees it.
PIRP BuiltRequest(PDEVICE_OBJECT device, PKEVENT event, PIO_STATUS_BLOCK ioStatus)
{
    PIRP irp = IoAllocateIrp(device->StackSize, FALSE);
    if (irp == nullptr)
        return nullptr;
    // Lets the packet complete past its top location and be freed there, so the sender must not
    // touch or free it after completion. The event and status block must outlive the request.
    irp->EmulationFlags = kernel::IrpIoManager | kernel::IrpFreeAtTop;
    irp->UserIosb = ioStatus;
    irp->UserEvent = event;
    irp->RequestorMode = KernelMode;
    return irp;
}

} // namespace

void IoSetNextIrpStackLocation(PIRP irp)
{
    // The number counts down as the packet goes down the stack, in step with the pointer. With two
    // locations it starts at 3; two sends make it 2 and 1, and a third would make it 0 and stops
    // here before the pointer leaves the array.
    if (--irp->CurrentLocation <= 0)
        BugCheck(NO_MORE_IRP_STACK_LOCATIONS, "a packet stepped past its last stack location");
    --irp->Tail.Overlay.CurrentStackLocation;
}

// Moves back up one location. A driver calls it before IoCallDriver so that the driver below gets
// the very same location; IoCompleteRequest uses it to climb the stack.
void IoSkipCurrentIrpStackLocation(PIRP irp)
{
    ++irp->CurrentLocation;
    ++irp->Tail.Overlay.CurrentStackLocation;
}

void IoCopyCurrentIrpStackLocationToNext(PIRP irp)
{
    PIO_STACK_LOCATION current = IoGetCurrentIrpStackLocation(irp);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    *next = *current;
    // The copied routine belongs to the driver above. Left in place, it would run twice for one
    // completion, once for each location.
    next->CompletionRoutine = nullptr;
    next->Context = nullptr;
    next->Control = 0;
}

void IoSetCompletionRoutine(PIRP irp, PIO_COMPLETION_ROUTINE routine, PVOID context, BOOLEAN onSuccess, BOOLEAN onError,
                            BOOLEAN onCancel)
{
    // Kept in the location of the driver below, because completion reads the routine from the
    // location it is leaving. Setting a routine replaces the earlier one and its flags.
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->CompletionRoutine = routine;
    next->Context = context;
    next->Control = 0;
    if (onSuccess)
        next->Control |= SL_INVOKE_ON_SUCCESS;
    if (onError)
        next->Control |= SL_INVOKE_ON_ERROR;
    if (onCancel)
        next->Control |= SL_INVOKE_ON_CANCEL;
}

// The exchange is atomic, so when a driver clearing its routine races with IoCancelIrp, just one
// of them gets the old pointer back, and that one owns the packet's completion.
PDRIVER_CANCEL IoSetCancelRoutine(PIRP irp, PDRIVER_CANCEL routine) { return irp->CancelRoutine.exchange(routine); }

void IoAcquireCancelSpinLock(PKIRQL irql) { KeAcquireSpinLock(&cancelLock, irql); }

void IoReleaseCancelSpinLock(KIRQL irql) { KeReleaseSpinLock(&cancelLock, irql); }

BOOLEAN IoCancelIrp(PIRP irp)
{
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    // Set before the routine is taken, so a driver that installs its routine too late for this
    // call can still see the flag and cancel the packet itself.
    irp->Cancel = TRUE;
    const PDRIVER_CANCEL routine = IoSetCancelRoutine(irp, nullptr);
    if (routine == nullptr) {
        IoReleaseCancelSpinLock(irql);
        return FALSE;
    }
    // Stored before the call, because the routine needs this level to release the lock.
    irp->CancelIrql = irql;
    // A packet not yet sent has no location of its own.
    PDEVICE_OBJECT device = irp->CurrentLocation <= irp->StackCount ? IoGetCurrentIrpStackLocation(irp)->DeviceObject
                                                                    : nullptr;
    // The routine may complete the packet and so let it be freed; nothing here touches it
    // afterwards.
    routine(device, irp);
    return TRUE;
}

PIRP IoAllocateIrp(CCHAR stackSize, BOOLEAN)
{
    if (stackSize < 1)
        return nullptr;
    // Header and stack locations share one block. For a stack of 2 the current location starts as
    // number 3, one past the array, since the sender has no location of its own and the first send
    // steps down to number 2.
    const size_t bytes = sizeof(IRP) + static_cast<size_t>(stackSize) * sizeof(IO_STACK_LOCATION);
    void *block = ExAllocatePoolWithTag(NonPagedPool, bytes, IrpTag);
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, bytes);
    // Constructs the header in place; the clearing above also covers the stack locations behind
    // it.
    PIRP irp = new (block) IRP{};
    irp->Type = TypeIrp;
    irp->Size = static_cast<USHORT>(bytes);
    irp->StackCount = stackSize;
    irp->CurrentLocation = static_cast<CCHAR>(stackSize + 1);
    irp->Tail.Overlay.CurrentStackLocation = IoStackLocations(irp) + stackSize;
    InitializeListHead(&irp->Tail.Overlay.ListEntry);
    return irp;
}

void IoFreeIrp(PIRP irp)
{
    if (irp->Type != TypeIrp)
        BugCheck(BAD_POOL_CALLER, "IoFreeIrp of something that is not a packet");
    irp->Type = 0;
    // The header was built with placement new, so its destructor is called by hand before the
    // block is freed.
    irp->~IRP();
    ExFreePoolWithTag(irp, IrpTag);
}

void IoReuseIrp(PIRP irp, NTSTATUS status)
{
    // These have to be read before the block is wiped. Dropping the two completion flags lets the
    // packet be completed again, while flags such as IrpIoManager stay. The old event, status
    // block and descriptor pointers are lost, so the caller must still hold what it has to free.
    const CCHAR stackSize = irp->StackCount;
    const USHORT size = irp->Size;
    const ULONG keep = irp->EmulationFlags & ~(kernel::IrpCompleting | kernel::IrpCompleted);
    irp->~IRP();
    std::memset(static_cast<void *>(irp), 0, size);
    new (irp) IRP{};
    irp->Type = TypeIrp;
    irp->Size = size;
    irp->StackCount = stackSize;
    irp->CurrentLocation = static_cast<CCHAR>(stackSize + 1);
    irp->Tail.Overlay.CurrentStackLocation = IoStackLocations(irp) + stackSize;
    InitializeListHead(&irp->Tail.Overlay.ListEntry);
    irp->IoStatus.Status = status;
    irp->EmulationFlags = keep;
}

PIRP IoBuildDeviceIoControlRequest(ULONG ioControlCode, PDEVICE_OBJECT device, PVOID inputBuffer,
                                   ULONG inputBufferLength, PVOID outputBuffer, ULONG outputBufferLength,
                                   BOOLEAN internalDeviceIoControl, PKEVENT event, PIO_STATUS_BLOCK ioStatus)
{
    PIRP irp = BuiltRequest(device, event, ioStatus);
    if (irp == nullptr)
        return nullptr;
    // Both buffers travel as plain pointers whatever the code's method bits say, the output here
    // and the input in the stack location; no copy or descriptor is made.
    irp->UserBuffer = outputBuffer;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = internalDeviceIoControl ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = ioControlCode;
    next->Parameters.DeviceIoControl.InputBufferLength = inputBufferLength;
    next->Parameters.DeviceIoControl.OutputBufferLength = outputBufferLength;
    next->Parameters.DeviceIoControl.Type3InputBuffer = inputBuffer;
    return irp;
}

PIRP IoBuildSynchronousFsdRequest(ULONG majorFunction, PDEVICE_OBJECT device, PVOID buffer, ULONG length,
                                  PLARGE_INTEGER startingOffset, PKEVENT event, PIO_STATUS_BLOCK ioStatus)
{
    // Only requests without data are built; a buffer or a length gives null.
    if (buffer != nullptr || length != 0)
        return nullptr;
    PIRP irp = BuiltRequest(device, event, ioStatus);
    if (irp == nullptr)
        return nullptr;
    // Plug and play and power requests must start out with this status, so that a request no
    // driver handles comes back as not supported.
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = static_cast<UCHAR>(majorFunction);
    if (startingOffset != nullptr)
        next->Parameters.Read.ByteOffset = startingOffset->QuadPart;
    return irp;
}

NTSTATUS IoCallDriver(PDEVICE_OBJECT device, PIRP irp)
{
    IoSetNextIrpStackLocation(irp);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    // Recorded so that cancel and completion routines can be given the device that owns this
    // location. Once the dispatch routine is called the packet may be complete and freed, so a
    // caller must not rely on it afterwards.
    stack->DeviceObject = device;
    return device->DriverObject->MajorFunction[stack->MajorFunction](device, irp);
}

// Climbs from the current location to the top, running the completion routines on the way. In a
// stack of 2 completed at the bottom, the routine in location 1 gets the device of location 2, and
// the routine in location 2, set by the packet's sender, gets a null device. Past the top, the
// sender's status block and event are served.
void IoCompleteRequest(PIRP irp, CCHAR)
{
    if (irp->EmulationFlags & (kernel::IrpCompleting | kernel::IrpCompleted))
        BugCheck(MULTIPLE_IRP_COMPLETE_REQUESTS, "a packet completed while its completion runs, or again");
    if (irp->CurrentLocation > irp->StackCount + 1 || irp->IoStatus.Status == STATUS_PENDING)
        BugCheck(MULTIPLE_IRP_COMPLETE_REQUESTS, "a packet completed twice, or with the pending status");
    // A driver must take its cancel routine back before completing, or a later cancel would call
    // it on a finished packet.
    if (irp->CancelRoutine.load() != nullptr)
        BugCheck(CANCEL_STATE_IN_COMPLETED_IRP, "a packet completed with its cancel routine still set");
    irp->EmulationFlags |= kernel::IrpCompleting;
    while (irp->CurrentLocation <= irp->StackCount) {
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        // Shows the routine whether the driver below had marked the packet pending.
        irp->PendingReturned = (stack->Control & SL_PENDING_RETURNED) != 0;
        const PIO_COMPLETION_ROUTINE routine = stack->CompletionRoutine;
        PVOID context = stack->Context;
        const UCHAR control = stack->Control;
        // Copied out and cleared before the routine runs, since the routine may send the packet
        // down again through this same location.
        stack->CompletionRoutine = nullptr;
        stack->Context = nullptr;
        stack->Control = 0;
        // Steps up first, so that the routine finds its own driver's location as the current one.
        IoSkipCurrentIrpStackLocation(irp);
        const bool above = irp->CurrentLocation <= irp->StackCount;
        if (routine != nullptr && ShouldInvoke(control, irp->IoStatus.Status, irp->Cancel)) {
            PDEVICE_OBJECT device = above ? IoGetCurrentIrpStackLocation(irp)->DeviceObject : nullptr;
            // The routine may complete the packet again or free it.
            irp->EmulationFlags &= ~kernel::IrpCompleting;
            // The routine has taken the packet over and may have freed it, so the climb ends
            // without another look at it.
            if (routine(device, irp, context) == STATUS_MORE_PROCESSING_REQUIRED)
                return;
            irp->EmulationFlags |= kernel::IrpCompleting;
        } else if (irp->PendingReturned && above) {
            // With no routine called, the pending mark is carried up here. A routine that runs has
            // to carry it up itself.
            IoMarkIrpPending(irp);
        }
    }
    // A packet that a driver allocated for itself has nobody above to finish it, so its completion
    // routine must stop the climb with STATUS_MORE_PROCESSING_REQUIRED.
    if (!(irp->EmulationFlags & kernel::IrpIoManager))
        BugCheck(MULTIPLE_IRP_COMPLETE_REQUESTS, "a packet of a driver's own completed past its first location");
    // Copied out because the packet may be freed before the event is set.
    PIO_STATUS_BLOCK status = irp->UserIosb;
    PKEVENT event = irp->UserEvent;
    if (status != nullptr)
        *status = irp->IoStatus;
    if (irp->EmulationFlags & kernel::IrpFreeAtTop) {
        if (irp->MdlAddress != nullptr)
            IoFreeMdl(irp->MdlAddress);
        IoFreeIrp(irp);
    } else {
        // The packet stays for its sender to free, and the flag makes a second completion bug
        // check.
        irp->EmulationFlags = (irp->EmulationFlags & ~kernel::IrpCompleting) | kernel::IrpCompleted;
    }
    // The waiter may free the packet as soon as the event is set.
    if (event != nullptr)
        KeSetEvent(event, IO_NO_INCREMENT, FALSE);
}

PMDL IoAllocateMdl(PVOID address, ULONG length, BOOLEAN secondary, BOOLEAN, PIRP irp)
{
    auto *mdl = static_cast<PMDL>(ExAllocatePoolWithTag(NonPagedPool, sizeof(MDL), MdlTag));
    if (mdl == nullptr)
        return nullptr;
    *mdl = {};
    mdl->Size = sizeof(MDL);
    mdl->StartVa = address;
    mdl->ByteCount = length;
    mdl->MappedSystemVa = address;
    // A secondary list is not linked to the packet; the caller has to keep the returned pointer.
    if (irp != nullptr && !secondary)
        irp->MdlAddress = mdl;
    return mdl;
}

// The packet's MdlAddress is left as it was, so a packet that lives on needs it cleared, or its
// list would be freed again at the top.
void IoFreeMdl(PMDL mdl) { ExFreePoolWithTag(mdl, MdlTag); }

// One address space: the buffer is its own system address already.
void MmBuildMdlForNonPagedPool(PMDL) {}
