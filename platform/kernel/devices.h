#pragma once

// Devices and their stacks, work items, device interfaces, device registry
// keys and the driver model's version.

#include "platform/kernel/irp.h"

#pragma GCC visibility push(default)

NTSTATUS IoCreateDevice(PDRIVER_OBJECT driver, ULONG extensionSize, PUNICODE_STRING name, ULONG deviceType,
                        ULONG characteristics, BOOLEAN exclusive, PDEVICE_OBJECT *device);
// The device goes at once, or once its last open file is closed and the
// device above it has detached.
void IoDeleteDevice(PDEVICE_OBJECT device);
// The device that was the top of the stack, now just below source; none
// when the target is being deleted.
PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT source, PDEVICE_OBJECT target);
// Detaches the device that is attached above target.
void IoDetachDevice(PDEVICE_OBJECT target);
PDEVICE_OBJECT IoGetAttachedDevice(PDEVICE_OBJECT device);

// TRUE when the machine's driver model is at least that version.
BOOLEAN IoIsWdmVersionAvailable(UCHAR major, UCHAR minor);

struct IO_WORKITEM;
using PIO_WORKITEM = IO_WORKITEM *;
using PIO_WORKITEM_ROUTINE = void (*)(PDEVICE_OBJECT device, PVOID context);
enum WORK_QUEUE_TYPE { CriticalWorkQueue, DelayedWorkQueue, HyperCriticalWorkQueue };

PIO_WORKITEM IoAllocateWorkItem(PDEVICE_OBJECT device);
void IoFreeWorkItem(PIO_WORKITEM item);
// The routine runs at passive level on the machine's scheduler; the driver
// keeps the device and the item until it has run.
void IoQueueWorkItem(PIO_WORKITEM item, PIO_WORKITEM_ROUTINE routine, WORK_QUEUE_TYPE queue, PVOID context);

// The link name is allocated for the caller, who frees it with
// RtlFreeUnicodeString. Registering a class again gives the same name.
NTSTATUS IoRegisterDeviceInterface(PDEVICE_OBJECT physicalDevice, const GUID *interfaceClass,
                                   PUNICODE_STRING referenceString, PUNICODE_STRING symbolicLinkName);
NTSTATUS IoSetDeviceInterfaceState(PUNICODE_STRING symbolicLinkName, BOOLEAN enable);

// Asks the Plug and Play manager to query the device's state again.
void IoInvalidateDeviceState(PDEVICE_OBJECT physicalDevice);

constexpr ULONG PLUGPLAY_REGKEY_DEVICE = 1;
constexpr ULONG PLUGPLAY_REGKEY_DRIVER = 2;
// The device's hardware key ("Device Parameters" under its instance).
NTSTATUS IoOpenDeviceRegistryKey(PDEVICE_OBJECT physicalDevice, ULONG keyType, ACCESS_MASK access, PHANDLE key);

#pragma GCC visibility pop
