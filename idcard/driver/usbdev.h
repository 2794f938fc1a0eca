#pragma once

// The reader driver's layer over the USB driver interface: the device
// record (descriptors, the selected interface's endpoints), synchronous
// requests for start-up and asynchronous endpoint and vendor transfers, each
// in a URB and a request packet of its own sent to the lower device.

#include "platform/kernel/wdm.h"
#include "platform/usb/urb.h"

enum USBDevDirection : ULONG { USBDEV_EP_IN = 0, USBDEV_EP_OUT = 1 };
enum USBDevType : ULONG { USBDEV_EP_CTRL = 0, USBDEV_EP_ISO = 1, USBDEV_EP_BULK = 2, USBDEV_EP_INT = 3 };

constexpr ULONG USBDevMaxEndpoints = 10;

struct USBDevEPInfo {
    UCHAR Address;
    USBD_PIPE_HANDLE Handle;
    ULONG Direction; // USBDevDirection
    ULONG Type;      // USBDevType, the bus's pipe type value for value
    ULONG MaxPacketSize;
    ULONG MaxTransferSize;
};

struct USBDevRecord {
    PDEVICE_OBJECT LowerDevice;
    USB_DEVICE_DESCRIPTOR DevDesc;
    PUSB_CONFIGURATION_DESCRIPTOR ConfigDesc; // all wTotalLength bytes, or none
    USBDevEPInfo EPs[USBDevMaxEndpoints];
    ULONG NumEP;
};

// (caller context, caller request, status, bytes moved)
using USBDevCallback = void (*)(PVOID context, PIRP irp, NTSTATUS status, ULONG length);
using USBDevFreeRoutine = void (*)(PURB urb, USBDevCallback callback, PVOID context, PIRP irp, NTSTATUS status);

NTSTATUS USBDevInit(USBDevRecord *record, PDEVICE_OBJECT lower);
void USBDevRelease(USBDevRecord *record);
NTSTATUS USBDevCallLower(USBDevRecord *record, PIRP irp);
NTSTATUS USBDevSyncPassURB(USBDevRecord *record, PURB urb);

// A descriptor that is shorter or longer than it says, or than was asked
// for, fails with STATUS_DEVICE_DATA_ERROR and is not read further.
NTSTATUS USBDevReadDevDesc(USBDevRecord *record);
USHORT USBDevGetVendorId(const USBDevRecord *record);
USHORT USBDevGetProductId(const USBDevRecord *record);
UCHAR USBDevGetNumConfig(const USBDevRecord *record);
NTSTATUS USBDevReadConfigDesc(USBDevRecord *record, ULONG index);
ULONG USBDevGetNumInterface(const USBDevRecord *record);
// Selects the configuration with that one interface; keeps at most
// USBDevMaxEndpoints of its pipes.
NTSTATUS USBDevInitInterface(USBDevRecord *record, ULONG interfaceNumber, ULONG alternateSetting);
ULONG USBDevGetNumEP(const USBDevRecord *record);
USBDevEPInfo *USBDevGetEPInfo(USBDevRecord *record, LONG index);

// Success once sent; the URB's own packet goes back to the pool in its
// completion, then the free routine frees the URB and calls the callback.
NTSTATUS USBDevAsyncPassURB(USBDevRecord *record, PURB urb, USBDevFreeRoutine freeRoutine, PVOID freeContext,
                            USBDevCallback callback, PVOID context, PIRP irp, PIRP *sent);
void USBDevEPAsyncRWCB(PURB urb, USBDevCallback callback, PVOID context, PIRP irp, NTSTATUS status);
void USBDevAsyncCtrlCB(PURB urb, USBDevCallback callback, PVOID context, PIRP irp, NTSTATUS status);

// Either the system buffer or the buffer description is given.
NTSTATUS USBDevEPAsyncRW(BOOLEAN read, USBDevRecord *record, LONG endpoint, PVOID buffer, PMDL mdl, LONG length,
                         USBDevCallback callback, PVOID context, PIRP irp, PIRP *sent);
NTSTATUS USBDevAsyncSendRecvCtrl(BOOLEAN send, LONG length, USBDevRecord *record, UCHAR request, USHORT value,
                                 PVOID buffer, PMDL mdl, USBDevCallback callback, PVOID context, PIRP irp, PIRP *sent);
NTSTATUS USBDevEPASyncRead(USBDevRecord *record, LONG endpoint, PVOID buffer, PMDL mdl, LONG length,
                           USBDevCallback callback, PVOID context, PIRP irp, PIRP *sent);
NTSTATUS USBDevAsyncSendCtrl(USBDevRecord *record, UCHAR request, USHORT value, PVOID buffer, PMDL mdl, LONG length,
                             USBDevCallback callback, PVOID context, PIRP irp, PIRP *sent);
