/*
 * Declares plain values and records, with no behaviour of their own. A POWER_STATE does not tell
 * which of its two enumerations it holds, so it has to be read together with a POWER_STATE_TYPE.
 * DEVICE_CAPABILITIES joins the two scales by giving a device state for each system state. The
 * written-out enumerator values and the size check keep numbers and layout fixed.
 */
#pragma once

// What Plug and Play and power requests carry: power states, the device
// capabilities record, power-sequence counts, usage notification types and
// the (here always empty) resource lists.

#include "platform/kernel/types.h"

enum SYSTEM_POWER_STATE {
    PowerSystemUnspecified = 0,
    PowerSystemWorking = 1,
    PowerSystemSleeping1 = 2,
    PowerSystemSleeping2 = 3,
    PowerSystemSleeping3 = 4,
    PowerSystemHibernate = 5,
    PowerSystemShutdown = 6,
    PowerSystemMaximum = 7,
};

// The values run one ahead of the names, D0 being 1 and D3 being 4, and a greater value means less
// power. Zero is no state at all, so a zeroed record reads as unspecified.
enum DEVICE_POWER_STATE {
    PowerDeviceUnspecified = 0,
    PowerDeviceD0 = 1,
    PowerDeviceD1 = 2,
    PowerDeviceD2 = 3,
    PowerDeviceD3 = 4,
    PowerDeviceMaximum = 5,
};

union POWER_STATE {
    SYSTEM_POWER_STATE SystemState;
    DEVICE_POWER_STATE DeviceState;
};

enum POWER_STATE_TYPE { SystemPowerState = 0, DevicePowerState = 1 };

enum POWER_ACTION { PowerActionNone = 0, PowerActionSleep = 2, PowerActionHibernate = 3, PowerActionShutdown = 4 };

struct POWER_SEQUENCE {
    ULONG SequenceD1;
    ULONG SequenceD2;
    ULONG SequenceD3;
};

struct DEVICE_CAPABILITIES {
    USHORT Size;
    USHORT Version;
    ULONG DeviceD1 : 1;
    ULONG DeviceD2 : 1;
    ULONG LockSupported : 1;
    ULONG EjectSupported : 1;
    ULONG Removable : 1;
    ULONG DockDevice : 1;
    ULONG UniqueID : 1;
    ULONG SilentInstall : 1;
    ULONG RawDeviceOK : 1;
    ULONG SurpriseRemovalOK : 1;
    ULONG WakeFromD0 : 1;
    ULONG WakeFromD1 : 1;
    ULONG WakeFromD2 : 1;
    ULONG WakeFromD3 : 1;
    ULONG HardwareDisabled : 1;
    ULONG NonDynamic : 1;
    // The sixteen one-bit flags above and these sixteen bits fill one ULONG, which puts Address at
    // offset 8.
    ULONG Reserved : 16;
    ULONG Address;
    ULONG UINumber;
    // Indexed by SYSTEM_POWER_STATE: the state for PowerSystemSleeping3 is entry 4, and entry 0
    // belongs to the unspecified state.
    DEVICE_POWER_STATE DeviceState[PowerSystemMaximum];
    SYSTEM_POWER_STATE SystemWake;
    DEVICE_POWER_STATE DeviceWake;
    ULONG D1Latency;
    ULONG D2Latency;
    ULONG D3Latency;
};
// The sum is 4 bytes of size and version, 4 of flags, 8 of address and number, 28 of device
// states, 8 of wake states and 12 of latencies.
static_assert(sizeof(DEVICE_CAPABILITIES) == 64, "the record the bus fills, through the D3 latency");

enum DEVICE_USAGE_NOTIFICATION_TYPE {
    DeviceUsageTypeUndefined = 0,
    DeviceUsageTypePaging = 1,
    DeviceUsageTypeHibernation = 2,
    DeviceUsageTypeDumpFile = 3,
};

// Flags of the Plug and Play device state.
constexpr ULONG PNP_DEVICE_DISABLED = 0x00000001;
constexpr ULONG PNP_DEVICE_DONT_DISPLAY_IN_UI = 0x00000002;
constexpr ULONG PNP_DEVICE_FAILED = 0x00000004;
constexpr ULONG PNP_DEVICE_REMOVED = 0x00000008;
constexpr ULONG PNP_DEVICE_RESOURCE_REQUIREMENTS_CHANGED = 0x00000010;
constexpr ULONG PNP_DEVICE_NOT_DISABLEABLE = 0x00000020;

struct CM_PARTIAL_RESOURCE_LIST {
    USHORT Version;
    USHORT Revision;
    ULONG Count;
};

struct CM_FULL_RESOURCE_DESCRIPTOR {
    ULONG InterfaceType;
    ULONG BusNumber;
    CM_PARTIAL_RESOURCE_LIST PartialResourceList;
};

struct CM_RESOURCE_LIST {
    ULONG Count;
    // Count tells how many descriptors are valid; with a Count of 0 this one declared element is
    // not to be read.
    CM_FULL_RESOURCE_DESCRIPTOR List[1];
};
using PCM_RESOURCE_LIST = CM_RESOURCE_LIST *;
using PCM_PARTIAL_RESOURCE_LIST = CM_PARTIAL_RESOURCE_LIST *;
