#pragma once

// The power manager as drivers call it. Power requests of one kind (system
// or device) go to a device one at a time: the next is sent once
// PoStartNextPowerIrp has been called for the one before.

#include "platform/kernel/irp.h"

#pragma GCC visibility push(default)

using PREQUEST_POWER_COMPLETE = void (*)(PDEVICE_OBJECT device, UCHAR minorFunction, POWER_STATE state, PVOID context,
                                         PIO_STATUS_BLOCK ioStatus);

void PoStartNextPowerIrp(PIRP irp);
NTSTATUS PoCallDriver(PDEVICE_OBJECT device, PIRP irp);
// Sends a new power request of that minor function to the top of the
// physical device's stack, from the machine's scheduler; the completion
// function runs when it has completed and the request is then freed.
// STATUS_PENDING when it was accepted.
NTSTATUS PoRequestPowerIrp(PDEVICE_OBJECT physicalDevice, UCHAR minorFunction, POWER_STATE state,
                           PREQUEST_POWER_COMPLETE completion, PVOID context, PIRP *irp);
POWER_STATE PoSetPowerState(PDEVICE_OBJECT device, POWER_STATE_TYPE type, POWER_STATE state);
// Zero times end the registration (and give none).
PULONG PoRegisterDeviceForIdleDetection(PDEVICE_OBJECT physicalDevice, ULONG conservationIdleTime,
                                        ULONG performanceIdleTime, DEVICE_POWER_STATE state);
void PoSetDeviceBusy(PULONG idleCounter);

#pragma GCC visibility pop
