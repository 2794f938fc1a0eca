// Initialisation of the generic layer, its small routines and the remove
// lock.

#include <algorithm>
#include <cstring>

#include "idcard/driver/generic.h"
#include "idcard/driver/generic_internal.h"

namespace {

// Registered for every device; enabled and disabled with it.
constexpr GUID GenericInterface = {0x894A7461, 0xA033, 0x11D2, {0x82, 0x1E, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr GUID SecondInterface = {0xBA4EC740, 0xDA8B, 0x11D2, {0x81, 0xB5, 0x00, 0xC0, 0x4F, 0xA3, 0x30, 0xA6}};

constexpr ULONG OptionMask = 0x7F;

// Whether the driver's record reaches to the end of a field.
template <typename Field>
bool Covers(const GenericInitRecord *init, const Field &field)
{
    // Only the field's address is taken, so asking about a field past the end of a short record
    // reads nothing there. A four-byte field at offset 40 needs a Size of at least 44.
    const auto end = reinterpret_cast<const UCHAR *>(&field) + sizeof field - reinterpret_cast<const UCHAR *>(init);
    return init->Size >= static_cast<ULONG>(end);
}

// Set up once, by the first device that keeps parked requests.
KSPIN_LOCK parkedLock;
bool parkedLockReady = false;
bool before110 = false;

// Takes either a table of queue pairs or the single Queue with its StartIo, not both, and stores
// either form as a table in pdx. With neither, it succeeds and leaves the table null and the count
// zero, as the caller cleared them.
NTSTATUS InitQueues(GenericExtension *pdx, const GenericInitRecord *init)
{
    if (Covers(init, init->NumQueues) && init->NumQueues != 0) {
        if (init->Queue != nullptr || init->StartIo != nullptr)
            return STATUS_INVALID_PARAMETER;
        const size_t needed = offsetof(GenericInitRecord, Queues) + init->NumQueues * sizeof(GenericQueuePair);
        // The count is limited before the size is compared, so a product that wrapped for a huge
        // count is not relied on.
        if (init->NumQueues > 0xFFFF || init->Size < needed)
            return STATUS_INVALID_PARAMETER;
        // The pairs are checked before the allocation, so a refusal here has nothing to free.
        for (ULONG i = 0; i < init->NumQueues; ++i) {
            if (init->Queues[i].Queue == nullptr || init->Queues[i].StartIo == nullptr)
                return STATUS_INVALID_PARAMETER;
        }
        pdx->Queues = static_cast<RequestQueue **>(
            ExAllocatePoolWithTag(NonPagedPool, init->NumQueues * sizeof(RequestQueue *), GenericPoolTag));
        if (pdx->Queues == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        pdx->NumQueues = init->NumQueues;
        for (ULONG i = 0; i < init->NumQueues; ++i) {
            pdx->Queues[i] = init->Queues[i].Queue;
            QueueInit(pdx->Queues[i], init->Queues[i].StartIo);
        }
        return STATUS_SUCCESS;
    }
    if (init->Queue == nullptr)
        return STATUS_SUCCESS;
    pdx->Queues = static_cast<RequestQueue **>(
        ExAllocatePoolWithTag(NonPagedPool, sizeof(RequestQueue *), GenericPoolTag));
    if (pdx->Queues == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    pdx->NumQueues = 1;
    pdx->Queues[0] = init->Queue;
    QueueInit(init->Queue, init->StartIo);
    return STATUS_SUCCESS;
}

// Length counts bytes, so a Length of 10 gives five characters. Longer names are cut to leave room
// for the terminator, and characters above 0xFF become question marks.
void InitDebugName(GenericExtension *pdx, const GenericInitRecord *init)
{
    const UNICODE_STRING &name = init->DebugName;
    if (name.Buffer == nullptr || name.Length == 0) {
        std::strcpy(pdx->DebugName, "GENERIC");
        return;
    }
    const size_t chars = std::min<size_t>(name.Length / sizeof(WCHAR), sizeof pdx->DebugName - 1);
    for (size_t i = 0; i < chars; ++i)
        pdx->DebugName[i] = name.Buffer[i] <= 0xFF ? static_cast<CHAR>(name.Buffer[i]) : '?';
    pdx->DebugName[chars] = '\0';
}

} // namespace

NTSTATUS InitializeGenericExtension(GenericExtension *pdx, const GenericInitRecord *init)
{
    if (init->Size < GenericInitMinimumSize || init->DeviceObject == nullptr || init->Pdo == nullptr ||
        init->Ldo == nullptr || init->StartDevice == nullptr || init->StopDevice == nullptr ||
        init->RemoveDevice == nullptr || (init->Queue != nullptr && init->StartIo == nullptr))
        return STATUS_INVALID_PARAMETER;

    // Fields that a short record does not cover keep these zeros: a null OkayToStop or
    // OkayToRemove counts as consent, and missing Options leave the options off.
    RtlZeroMemory(pdx, sizeof *pdx);
    pdx->DeviceObject = init->DeviceObject;
    pdx->Pdo = init->Pdo;
    pdx->LowerDeviceObject = init->Ldo;
    pdx->StartDevice = init->StartDevice;
    pdx->StopDevice = init->StopDevice;
    pdx->RemoveDevice = init->RemoveDevice;
    if (Covers(init, init->OkayToRemove)) {
        pdx->OkayToStop = init->OkayToStop;
        pdx->OkayToRemove = init->OkayToRemove;
    }
    pdx->RemLock = init->RemLock;
    if (pdx->RemLock != nullptr)
        RemoveLockInit(pdx->RemLock);

    pdx->State = DeviceStopped;
    pdx->DevicePower = PowerDeviceD0;
    pdx->SysPower = PowerSystemWorking;
    POWER_STATE d0;
    d0.DeviceState = PowerDeviceD0;
    PoSetPowerState(pdx->DeviceObject, DevicePowerState, d0);

    if (const NTSTATUS status = InitQueues(pdx, init); !NT_SUCCESS(status))
        return status;
    InitDebugName(pdx, init);

    if (Covers(init, init->Options))
        pdx->Options = init->Options & OptionMask;
    if (Covers(init, init->RestoreDeviceContext)) {
        pdx->QueryPower = init->QueryPower;
        pdx->SaveDeviceContext = init->SaveDeviceContext;
        pdx->RestoreDeviceContext = init->RestoreDeviceContext;
    }
    if (Covers(init, init->PerfBoundary))
        pdx->PerfBoundary = init->PerfBoundary;
    if (pdx->PerfBoundary == PowerDeviceUnspecified)
        pdx->PerfBoundary = static_cast<DEVICE_POWER_STATE>(5);

    if (pdx->Options & OptionPendingList) {
        InitializeListHead(&pdx->PendingList);
        pdx->PendingListAbortStatus = STATUS_SUCCESS;
        KIRQL irql;
        // Devices may initialise at the same time, and setting up the parked lock again while
        // another device holds it would break that hold. The flag is therefore tested and set
        // under a lock that already exists.
        IoAcquireCancelSpinLock(&irql);
        if (!parkedLockReady) {
            KeInitializeSpinLock(&parkedLock);
            parkedLockReady = true;
        }
        IoReleaseCancelSpinLock(irql);
    }

    ExInitializeFastMutex(&pdx->InterfaceMutex);
    InitializeListHead(&pdx->InterfaceList);
    pdx->DeviceObject->Flags |= DO_POWER_PAGABLE;
    // The event starts signalled and resets itself on each wait, so the first paging notification
    // passes at once and the next waits until the completion routine of the one before sets it.
    if (pdx->Options & OptionPagingFile)
        KeInitializeEvent(&pdx->PagingPathEvent, SynchronizationEvent, TRUE);
    if (pdx->Options & OptionSecondInterface)
        GenericRegisterInterface(pdx, &SecondInterface);
    GenericRegisterInterface(pdx, &GenericInterface);

    before110 = WdmBefore110();
    return STATUS_SUCCESS;
}

ULONG GenericVersion() { return GenericVersionMajor << 16 | GenericVersionMinor; }

ULONG GenericExtensionSize() { return sizeof(GenericExtension); }

BOOLEAN WdmBefore110() { return !IoIsWdmVersionAvailable(1, 0x10); }

// Information is left as it is, so callers set it beforehand. The request must not be touched
// afterwards.
NTSTATUS GenericCompleteRequest(PIRP irp, NTSTATUS status)
{
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

KSPIN_LOCK *GenericParkedLock() { return &parkedLock; }

bool GenericBefore110() { return before110; }

void RemoveLockInit(RemoveLock *lock)
{
    // This first reference stands for the device itself and is dropped in
    // RemoveLockReleaseAndWait, so balanced requests alone cannot bring the count to zero.
    lock->Count = 1;
    lock->Removing = 0;
    KeInitializeEvent(&lock->Event, NotificationEvent, FALSE);
}

NTSTATUS RemoveLockAcquire(RemoveLock *lock, PVOID)
{
    // The reference is counted before Removing is read, so a remover either waits for this caller
    // or is noticed by it. A refused caller's reference is already given back, and it must not
    // release again.
    InterlockedIncrement(&lock->Count);
    if (InterlockedCompareExchange(&lock->Removing, 0, 0) != 0) {
        if (InterlockedDecrement(&lock->Count) == 0)
            KeSetEvent(&lock->Event, IO_NO_INCREMENT, FALSE);
        return STATUS_DELETE_PENDING;
    }
    return STATUS_SUCCESS;
}

void RemoveLockRelease(RemoveLock *lock, PVOID)
{
    if (InterlockedDecrement(&lock->Count) == 0)
        KeSetEvent(&lock->Event, IO_NO_INCREMENT, FALSE);
}

// The caller must hold a reference of its own. With one other request running the count is 3; the
// two releases here, the caller's and the one from RemoveLockInit, leave 1, and the wait ends when
// that request releases. With no other request, 2 falls to 0 and the wait returns at once.
void RemoveLockReleaseAndWait(RemoveLock *lock, PVOID tag)
{
    InterlockedExchange(&lock->Removing, 1);
    RemoveLockRelease(lock, tag);
    RemoveLockRelease(lock, nullptr);
    KeWaitForSingleObject(&lock->Event, Executive, KernelMode, FALSE, nullptr);
}
