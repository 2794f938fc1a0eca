// Device interfaces registered for the device, and the parked-request list.

#include "idcard/driver/generic.h"
#include "idcard/driver/generic_internal.h"

namespace {

// The caller must hold InterfaceMutex. The record found still belongs to the list.
InterfaceRecord *FindLocked(GenericExtension *pdx, const GUID *guid)
{
    for (PLIST_ENTRY entry = pdx->InterfaceList.Flink; entry != &pdx->InterfaceList; entry = entry->Flink) {
        auto *record = CONTAINING_RECORD(entry, InterfaceRecord, List);
        if (record->Guid == *guid)
            return record;
    }
    return nullptr;
}

// The caller must hold InterfaceMutex. Switching the interface off needs the link name, so the
// name is freed only afterwards; the record itself is gone on return.
void DeregisterLocked(InterfaceRecord *record)
{
    IoSetDeviceInterfaceState(&record->LinkName, FALSE);
    RtlFreeUnicodeString(&record->LinkName);
    RemoveEntryList(&record->List);
    ExFreePoolWithTag(record, GenericPoolTag);
}

} // namespace

// A device holds each GUID once, and a repeat gets STATUS_INVALID_PARAMETER. A new interface stays
// disabled until InterfacesSetState turns it on.
NTSTATUS GenericRegisterInterface(GenericExtension *pdx, const GUID *guid)
{
    ExAcquireFastMutex(&pdx->InterfaceMutex);
    NTSTATUS status = STATUS_SUCCESS;
    if (FindLocked(pdx, guid) != nullptr) {
        status = STATUS_INVALID_PARAMETER;
    } else if (auto *record = static_cast<InterfaceRecord *>(
                   ExAllocatePoolWithTag(NonPagedPool, sizeof(InterfaceRecord), GenericPoolTag));
               record == nullptr) {
        status = STATUS_INSUFFICIENT_RESOURCES;
    } else {
        record->LinkName = {};
        status = IoRegisterDeviceInterface(pdx->Pdo, guid, nullptr, &record->LinkName);
        if (!NT_SUCCESS(status)) {
            ExFreePoolWithTag(record, GenericPoolTag);
        } else {
            record->Guid = *guid;
            // Only records whose registration succeeded enter the list, so DeregisterLocked can
            // count on a link name to disable and free.
            InsertHeadList(&pdx->InterfaceList, &record->List);
        }
    }
    ExReleaseFastMutex(&pdx->InterfaceMutex);
    return status;
}

void InterfacesSetState(GenericExtension *pdx, BOOLEAN enable)
{
    ExAcquireFastMutex(&pdx->InterfaceMutex);
    for (PLIST_ENTRY entry = pdx->InterfaceList.Flink; entry != &pdx->InterfaceList; entry = entry->Flink)
        IoSetDeviceInterfaceState(&CONTAINING_RECORD(entry, InterfaceRecord, List)->LinkName, enable);
    ExReleaseFastMutex(&pdx->InterfaceMutex);
}

// The mutex is released before the caller uses the pointer, which holds only until the record is
// deregistered.
InterfaceRecord *InterfaceFind(GenericExtension *pdx, const GUID *guid)
{
    ExAcquireFastMutex(&pdx->InterfaceMutex);
    InterfaceRecord *record = FindLocked(pdx, guid);
    ExReleaseFastMutex(&pdx->InterfaceMutex);
    return record;
}

void InterfaceDeregister(GenericExtension *pdx, InterfaceRecord *record)
{
    ExAcquireFastMutex(&pdx->InterfaceMutex);
    DeregisterLocked(record);
    ExReleaseFastMutex(&pdx->InterfaceMutex);
}

void InterfacesDeregisterAll(GenericExtension *pdx)
{
    ExAcquireFastMutex(&pdx->InterfaceMutex);
    // Each pass unlinks the head, so the loop starts from the list's new first entry and ends when
    // none is left.
    while (!IsListEmpty(&pdx->InterfaceList))
        DeregisterLocked(CONTAINING_RECORD(pdx->InterfaceList.Flink, InterfaceRecord, List));
    ExReleaseFastMutex(&pdx->InterfaceMutex);
}

// A null file selects the parked requests of every file object. Requests are first moved to a
// local list under the lock and then completed outside it.
void PendingListCancel(GenericExtension *pdx, PFILE_OBJECT file)
{
    if (!(pdx->Options & OptionPendingList))
        return;
    LIST_ENTRY taken;
    InitializeListHead(&taken);
    KIRQL previous;
    KeAcquireSpinLock(GenericParkedLock(), &previous);
    for (PLIST_ENTRY entry = pdx->PendingList.Flink, next; entry != &pdx->PendingList; entry = next) {
        // The next link is read first because moving the entry to the other list overwrites its
        // links.
        next = entry->Flink;
        PIRP irp = CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry);
        // A null result from IoSetCancelRoutine means that cancellation of this request has
        // already begun and its cancel routine will complete it, so it stays where it is.
        if ((file == nullptr || IoGetCurrentIrpStackLocation(irp)->FileObject == file) &&
            IoSetCancelRoutine(irp, nullptr) != nullptr) {
            RemoveEntryList(entry);
            InsertTailList(&taken, entry);
        }
    }
    KeReleaseSpinLock(GenericParkedLock(), previous);
    // Completion can run other drivers' routines, so the spin lock must not be held here.
    while (!IsListEmpty(&taken)) {
        PIRP irp = CONTAINING_RECORD(RemoveHeadList(&taken), IRP, Tail.Overlay.ListEntry);
        irp->IoStatus.Information = 0;
        GenericCompleteRequest(irp, STATUS_CANCELLED);
    }
}

void PendingListAbort(GenericExtension *pdx, NTSTATUS status)
{
    if (!(pdx->Options & OptionPendingList))
        return;
    // The status is only recorded here; the requests already parked end with STATUS_CANCELLED.
    pdx->PendingListAbortStatus = status;
    PendingListCancel(pdx, nullptr);
}
