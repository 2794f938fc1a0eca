#pragma once

// The reader's device: creation, start, stop and removal, the one owning
// process, open, close and cleanup, reads and writes through the request
// queue, and the per-transfer routine with its completion.
//
// Per handle: free (open count 0) -> owned by one process (count 1 or more)
// -> free again once its last handle is closed. Per request: queued
// (cancellable) -> current (on the bus, no longer cancellable) -> completed,
// then the queue starts the next one.

#include "idcard/contracts/quendel_driver.h"
#include "idcard/driver/generic.h"
#include "idcard/driver/usbdev.h"

using quendel::ReaderDeviceInterface;

struct ReaderDeviceExtension {
    PDEVICE_OBJECT DeviceObject;
    PDEVICE_OBJECT Pdo;
    PDEVICE_OBJECT LowerDeviceObject;
    USBDevRecord Usb;
    BOOLEAN OldPlatform; // driver model older than 1.10: handles hold no remove-lock reference
    ULONG ConfigIndex;
    ULONG InterfaceNumber;
    ULONG AlternateSetting;
    GenericExtension *Generic; // directly behind these fields
    RemoveLock RemLock;
    RequestQueue Queue;
    USHORT VendorId;
    USHORT ProductId;
    KSPIN_LOCK OpenLock; // guards the two fields below
    ULONG OpenCount;
    PEPROCESS Owner;
};

NTSTATUS MXR18DevAddDev(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo, BOOLEAN oldPlatform, ULONG configIndex,
                        ULONG interfaceNumber, ULONG alternateSetting);
NTSTATUS MXR18DevStartDev(PDEVICE_OBJECT device, PCM_PARTIAL_RESOURCE_LIST raw, PCM_PARTIAL_RESOURCE_LIST translated);
void MXR18DevStopDev(PDEVICE_OBJECT device, BOOLEAN wasStarted);
NTSTATUS MXR18DevRemoveDev(PDEVICE_OBJECT device);
// Each completes the request and returns the status it completed with.
NTSTATUS MXR18DevDispatchCreate(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS MXR18DevDispatchClose(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS MXR18DevDispatchCleanUp(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS MXR18DevDispatchRW(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS MXR18DevDispatchPower(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS MXR18DevDispatchPnp(PDEVICE_OBJECT device, PIRP irp);
void MXR18DevCancelRW(PDEVICE_OBJECT device, PIRP irp);
void MXR18DevStartIo(PDEVICE_OBJECT device, PIRP irp);
void MXR18DevStartIoCB(PVOID extension, PIRP irp, NTSTATUS status, ULONG length);
NTSTATUS MXR18DevCompleteIrp(PIRP irp, NTSTATUS status, ULONG_PTR information);
// The number at the end of an opened name ("\pipe3x" is 3), or -1.
LONG ParsePipeNumber(PCUNICODE_STRING name);
