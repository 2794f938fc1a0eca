#pragma once

// The generic driver-model layer under the reader driver. It knows nothing
// of USB or of the reader: a function driver embeds a GenericExtension in its
// device extension, describes itself once in a GenericInitRecord, and hands
// its Plug and Play and power requests to PnpDispatch and PowerDispatch.
//
// Plug and Play states (GenericExtension::State):
//   DeviceStopped --start--> DeviceWorking --query stop--> DevicePendingStop
//   DevicePendingStop --cancel stop--> DeviceWorking, --stop--> DeviceStopped
//   any --query remove--> DevicePendingRemove --cancel--> the state before
//   any --surprise removal--> DeviceSurpriseRemoved --remove--> DeviceRemoved
// The full table is in generic_pnp.cpp, the power machine in generic_power.cpp.

#include "platform/kernel/wdm.h"

// The layer's version: major in bits 16 to 23, minor in bits 0 to 7.
constexpr ULONG GenericVersionMajor = 1;
constexpr ULONG GenericVersionMinor = 8;

constexpr ULONG GenericPoolTag = kernel::PoolTag("Wdm ");

enum PnpDeviceState : ULONG {
    DeviceStopped = 0,
    DeviceWorking = 1,
    DevicePendingStop = 2,
    DevicePendingRemove = 3,
    DeviceSurpriseRemoved = 4,
    DeviceRemoved = 5,
};

enum GenericOptions : ULONG {
    OptionSecondInterface = 0x01,
    OptionPagingFile = 0x02,
    OptionDumpFile = 0x04,
    OptionHibernationFile = 0x08,
    OptionPendingList = 0x10,
    OptionSurpriseRemovalOk = 0x20,
    OptionIdleDetection = 0x40,
};

struct RemoveLock {
    LONG Count;    // 1 for the device itself, plus one per holder
    LONG Removing; // set once removal waits; every acquire fails from then on
    KEVENT Event;  // set when the count reaches zero
};

using QueueStartRoutine = void (*)(PDEVICE_OBJECT device, PIRP irp);
using QueueNotifyRoutine = void (*)(PVOID context);

struct RequestQueue {
    LIST_ENTRY Head; // waiting requests, linked through Tail.Overlay.ListEntry
    KSPIN_LOCK Lock;
    QueueStartRoutine StartIo;
    LONG StallCount; // a new queue is stalled (1); 0 starts requests
    PIRP CurrentIrp;
    KEVENT IdleEvent; // set when the current request ends
    QueueNotifyRoutine Notify;
    PVOID NotifyContext;
    NTSTATUS AbortStatus; // 0 while the queue accepts requests
};

using StartDeviceRoutine = NTSTATUS (*)(PDEVICE_OBJECT device, PCM_PARTIAL_RESOURCE_LIST raw,
                                        PCM_PARTIAL_RESOURCE_LIST translated);
using StopDeviceRoutine = void (*)(PDEVICE_OBJECT device, BOOLEAN wasStarted);
using RemoveDeviceRoutine = NTSTATUS (*)(PDEVICE_OBJECT device);
using OkayRoutine = BOOLEAN (*)(PDEVICE_OBJECT device);
using QueryPowerRoutine = BOOLEAN (*)(PDEVICE_OBJECT device, DEVICE_POWER_STATE current, DEVICE_POWER_STATE wanted);
using ContextRoutine = void (*)(PDEVICE_OBJECT device, DEVICE_POWER_STATE before, DEVICE_POWER_STATE after,
                                PVOID context);

struct GenericQueuePair {
    RequestQueue *Queue;
    QueueStartRoutine StartIo;
};

// Filled by the driver and read once. Size says how much of it the driver
// filled; a field is read only when Size covers it, so that the shorter
// records of earlier drivers stay valid.
struct GenericInitRecord {
    ULONG Size;
    PDEVICE_OBJECT DeviceObject;
    PDEVICE_OBJECT Pdo;
    PDEVICE_OBJECT Ldo;
    RemoveLock *RemLock;
    RequestQueue *Queue;
    QueueStartRoutine StartIo;
    StartDeviceRoutine StartDevice;
    StopDeviceRoutine StopDevice;
    RemoveDeviceRoutine RemoveDevice;
    UNICODE_STRING DebugName;
    ULONG Options;
    OkayRoutine OkayToStop;
    OkayRoutine OkayToRemove;
    QueryPowerRoutine QueryPower;
    ContextRoutine SaveDeviceContext;
    ContextRoutine RestoreDeviceContext;
    DEVICE_POWER_STATE PerfBoundary;
    ULONG NumQueues;
    UCHAR Reserved[32];
    GenericQueuePair Queues[1];
};

// The record of the first drivers, which ended with the diagnostic name.
constexpr ULONG GenericInitMinimumSize = offsetof(GenericInitRecord, Options);

struct InterfaceRecord {
    LIST_ENTRY List;
    GUID Guid;
    UNICODE_STRING LinkName; // allocated by the platform
};

struct GenericExtension {
    PDEVICE_OBJECT DeviceObject;
    PDEVICE_OBJECT LowerDeviceObject;
    PDEVICE_OBJECT Pdo;
    RemoveLock *RemLock;
    ULONG State;     // PnpDeviceState
    ULONG PrevState; // before the last query-remove
    DEVICE_POWER_STATE DevicePower;
    SYSTEM_POWER_STATE SysPower;
    PULONG IdleCount;
    ULONG CtoIdle; // conservation idle time, seconds
    ULONG PtoIdle; // performance idle time, seconds
    DEVICE_POWER_STATE IdleState;
    DEVICE_CAPABILITIES Devcaps;
    ULONG NumQueues;
    RequestQueue **Queues;
    StartDeviceRoutine StartDevice;
    StopDeviceRoutine StopDevice;
    RemoveDeviceRoutine RemoveDevice;
    OkayRoutine OkayToStop;
    OkayRoutine OkayToRemove;
    CHAR DebugName[64];
    ULONG Options;
    LONG NPagingFiles;
    LONG NDumpFiles;
    LONG NHibernateFiles;
    LIST_ENTRY PendingList;
    NTSTATUS PendingListAbortStatus;
    QueryPowerRoutine QueryPower;
    ContextRoutine SaveDeviceContext;
    ContextRoutine RestoreDeviceContext;
    LONG PnpState;        // flags reported to the platform
    LONG PnpStateChanged; // flags changed since the last report
    DEVICE_POWER_STATE PerfBoundary;
    PIRP WaitWakeIrp;
    LONG WwCancelled;
    LONG WwOutstanding;
    POWER_SEQUENCE OldSequence;
    FAST_MUTEX InterfaceMutex;
    LIST_ENTRY InterfaceList;
    KEVENT PagingPathEvent;
    BOOLEAN Started;
    BOOLEAN WakeupEnabled;
    BOOLEAN StalledForPower;
};

// Initialisation and small routines (generic_init.cpp).
NTSTATUS InitializeGenericExtension(GenericExtension *pdx, const GenericInitRecord *init);
ULONG GenericVersion();
ULONG GenericExtensionSize();
BOOLEAN WdmBefore110();
// Stores the status and completes with no boost; the information stays.
NTSTATUS GenericCompleteRequest(PIRP irp, NTSTATUS status);

// The remove lock. The tag is accepted and ignored.
void RemoveLockInit(RemoveLock *lock);
NTSTATUS RemoveLockAcquire(RemoveLock *lock, PVOID tag);
void RemoveLockRelease(RemoveLock *lock, PVOID tag);
// Releases the caller's and the device's own references and waits until
// every other holder has released its own.
void RemoveLockReleaseAndWait(RemoveLock *lock, PVOID tag);

// One queue (generic_queue.cpp). The caller of QueueStartPacket has marked
// the request pending; the start routine runs at dispatch level with no
// lock held, one request at a time.
void QueueInit(RequestQueue *queue, QueueStartRoutine startIo);
void QueueStartPacket(RequestQueue *queue, PDEVICE_OBJECT device, PIRP irp, PDRIVER_CANCEL cancel);
PIRP QueueStartNext(RequestQueue *queue, PDEVICE_OBJECT device);
// The body of a driver's cancel routine (entered with the cancel lock held).
void QueueCancel(RequestQueue *queue, PIRP irp);
// Completes the waiting requests of the file (every one without a file).
void QueueCleanup(RequestQueue *queue, PFILE_OBJECT file, NTSTATUS status);
void QueueStall(RequestQueue *queue);
void QueueRestart(RequestQueue *queue, PDEVICE_OBJECT device);
void QueueAbort(RequestQueue *queue, NTSTATUS status);
void QueueWaitCurrent(RequestQueue *queue);

// The device's table of queues, in table order.
void QueuesStall(GenericExtension *pdx);
void QueuesRestart(GenericExtension *pdx);
void QueuesAbort(GenericExtension *pdx, NTSTATUS status);
void QueuesAllow(GenericExtension *pdx);
void QueuesWaitCurrent(GenericExtension *pdx);
// Stalls every queue; SUCCESS when none is busy, PENDING when the notify
// routine will run once the busy ones are idle (once, however many).
NTSTATUS QueuesStallAndNotify(RequestQueue **queues, ULONG count, QueueNotifyRoutine notify, PVOID context);
void QueueTableFree(GenericExtension *pdx);

// Device interfaces and parked requests (generic_interfaces.cpp).
NTSTATUS GenericRegisterInterface(GenericExtension *pdx, const GUID *guid);
void InterfacesSetState(GenericExtension *pdx, BOOLEAN enable);
InterfaceRecord *InterfaceFind(GenericExtension *pdx, const GUID *guid);
void InterfaceDeregister(GenericExtension *pdx, InterfaceRecord *record);
void InterfacesDeregisterAll(GenericExtension *pdx);
void PendingListCancel(GenericExtension *pdx, PFILE_OBJECT file);
void PendingListAbort(GenericExtension *pdx, NTSTATUS status);

// Plug and Play (generic_pnp.cpp).
NTSTATUS PnpDispatch(GenericExtension *pdx, PIRP irp);
NTSTATUS PassDown(GenericExtension *pdx, PIRP irp);
NTSTATUS PassDownAndWait(GenericExtension *pdx, PIRP irp);
void SetPnpDeviceState(GenericExtension *pdx, ULONG flags);
void AdjustUsageCount(GenericExtension *pdx, BOOLEAN inPath, LONG *counter);

// Power, wake and idle (generic_power.cpp).
struct PowerSettingsRecord {
    ULONG ConservationIdleTime; // seconds
    ULONG PerformanceIdleTime;  // seconds
    BOOLEAN Wake;
};

enum WakeAction : ULONG { WakeEnable = 0, WakeDisable = 1, WakeReevaluate = 2, WakeWithdraw = 3 };

NTSTATUS PowerDispatch(GenericExtension *pdx, PIRP irp);
NTSTATUS WakeControl(GenericExtension *pdx, ULONG action);
NTSTATUS RequestDevicePower(GenericExtension *pdx, DEVICE_POWER_STATE state, BOOLEAN wait);
NTSTATUS ReadPowerSettings(GenericExtension *pdx, PowerSettingsRecord *settings);
void ApplyPowerSettings(GenericExtension *pdx, const PowerSettingsRecord *settings);
PULONG RegisterIdleDetection(GenericExtension *pdx, ULONG conservation, ULONG performance, DEVICE_POWER_STATE state);
// A driver's save or restore routine calls it when it has finished.
void PowerResume(PVOID context);
