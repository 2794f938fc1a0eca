#pragma once

// Interrupt levels, locks, dispatcher objects and time.
//
// Each thread has its own interrupt level; the rules of the platform are
// checked and a broken one stops the machine (bugcheck.h): no wait with a
// time-out other than zero above APC level, no fast mutex above APC level,
// spin locks raise to dispatch level and are neither taken twice nor
// released by another thread. Dispatcher objects (events, semaphores,
// timers) are plain records that drivers embed and zero; their state is kept
// under one lock of the emulation, as the platform keeps its dispatcher
// database. Time is the virtual clock of the machine (clock.h): waits with a
// time-out and timers end when a test advances it.

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr KIRQL PASSIVE_LEVEL = 0;
constexpr KIRQL APC_LEVEL = 1;
constexpr KIRQL DISPATCH_LEVEL = 2;
constexpr KIRQL HIGH_LEVEL = 31;

KIRQL KeGetCurrentIrql();
void KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql);
void KeLowerIrql(KIRQL newIrql);
KIRQL KeRaiseIrqlToDpcLevel();

using KSPIN_LOCK = ULONG_PTR;
using PKSPIN_LOCK = KSPIN_LOCK *;

void KeInitializeSpinLock(PKSPIN_LOCK lock);
void KeAcquireSpinLock(PKSPIN_LOCK lock, PKIRQL oldIrql);
void KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL newIrql);
void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK lock);
void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK lock);

LONG InterlockedIncrement(LONG volatile *target);
LONG InterlockedDecrement(LONG volatile *target);
LONG InterlockedExchange(LONG volatile *target, LONG value);
LONG InterlockedCompareExchange(LONG volatile *target, LONG exchange, LONG comparand);
LONG InterlockedOr(LONG volatile *target, LONG value);
LONG InterlockedAnd(LONG volatile *target, LONG value);
CHAR InterlockedExchange8(CHAR volatile *target, CHAR value);
CHAR InterlockedOr8(CHAR volatile *target, CHAR value);
PVOID InterlockedExchangePointer(PVOID volatile *target, PVOID value);
PVOID InterlockedCompareExchangePointer(PVOID volatile *target, PVOID exchange, PVOID comparand);

enum EVENT_TYPE { NotificationEvent, SynchronizationEvent };
enum TIMER_TYPE { NotificationTimer, SynchronizationTimer };
enum KWAIT_REASON { Executive, Suspended, UserRequest };

struct DISPATCHER_HEADER {
    UCHAR Type; // an event, semaphore or timer kind (internal numbering)
    UCHAR Reserved[3];
    LONG SignalState;
};

struct KEVENT {
    DISPATCHER_HEADER Header;
};
using PKEVENT = KEVENT *;

struct KSEMAPHORE {
    DISPATCHER_HEADER Header;
    LONG Limit;
};
using PKSEMAPHORE = KSEMAPHORE *;

void KeInitializeEvent(PKEVENT event, EVENT_TYPE type, BOOLEAN state);
// The former state.
LONG KeSetEvent(PKEVENT event, KPRIORITY increment, BOOLEAN wait);
void KeClearEvent(PKEVENT event);
LONG KeResetEvent(PKEVENT event);
LONG KeReadStateEvent(PKEVENT event);

void KeInitializeSemaphore(PKSEMAPHORE semaphore, LONG count, LONG limit);
LONG KeReleaseSemaphore(PKSEMAPHORE semaphore, KPRIORITY increment, LONG adjustment, BOOLEAN wait);

// Time-outs in 100-nanosecond units: negative is relative, positive an
// absolute system time, zero a test of the state; none waits for ever.
NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON reason, KPROCESSOR_MODE mode, BOOLEAN alertable,
                               PLARGE_INTEGER timeout);
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE mode, BOOLEAN alertable, PLARGE_INTEGER interval);

struct FAST_MUTEX {
    LONG Count;
    PVOID Owner;
    KEVENT Event;
    ULONG OldIrql;
};
using PFAST_MUTEX = FAST_MUTEX *;

void ExInitializeFastMutex(PFAST_MUTEX mutex);
void ExAcquireFastMutex(PFAST_MUTEX mutex);
void ExReleaseFastMutex(PFAST_MUTEX mutex);

struct KDPC;
using PKDPC = KDPC *;
using PKDEFERRED_ROUTINE = void (*)(PKDPC dpc, PVOID context, PVOID argument1, PVOID argument2);

struct KDPC {
    PKDEFERRED_ROUTINE DeferredRoutine;
    PVOID DeferredContext;
    PVOID SystemArgument1;
    PVOID SystemArgument2;
    LONG Inserted;
};

void KeInitializeDpc(PKDPC dpc, PKDEFERRED_ROUTINE routine, PVOID context);
// The routine runs at dispatch level on the machine's scheduler; FALSE when
// the call is already queued.
BOOLEAN KeInsertQueueDpc(PKDPC dpc, PVOID argument1, PVOID argument2);
BOOLEAN KeRemoveQueueDpc(PKDPC dpc);
// Returns once every deferred call queued before it has run or been given
// up, so that a caller may free the records of calls it took back.
void KeFlushQueuedDpcs();

struct KTIMER {
    DISPATCHER_HEADER Header;
    LONGLONG DueTime; // absolute, in the clock's units
    LONG Period;      // milliseconds, 0 for a one-shot timer
    PKDPC Dpc;
    LONG Inserted;
};
using PKTIMER = KTIMER *;

void KeInitializeTimer(PKTIMER timer);
void KeInitializeTimerEx(PKTIMER timer, TIMER_TYPE type);
// TRUE when the timer was already set.
BOOLEAN KeSetTimer(PKTIMER timer, LARGE_INTEGER dueTime, PKDPC dpc);
BOOLEAN KeSetTimerEx(PKTIMER timer, LARGE_INTEGER dueTime, LONG period, PKDPC dpc);
BOOLEAN KeCancelTimer(PKTIMER timer);
BOOLEAN KeReadStateTimer(PKTIMER timer);

// 100-nanosecond units since the machine started.
void KeQuerySystemTime(PLARGE_INTEGER time);
ULONGLONG KeQueryInterruptTime();
void KeQueryTickCount(PLARGE_INTEGER ticks);
ULONG KeQueryTimeIncrement();

#pragma GCC visibility pop
