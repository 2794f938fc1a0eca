// Interrupt levels, spin locks, interlocked operations, dispatcher objects,
// waits, deferred calls and timers.

#include "platform/kernel/sync.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/dispatcher.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/status.h"

namespace kernel {

// Keeps the state behind the platform's locks, waits, deferred calls and timers, and stops the
// machine through BugCheck when a caller breaks a level or ownership rule. Signal states are
// changed here under one process-wide mutex; setting an event or releasing a semaphore then
// notifies one shared condition variable, and the loop in Wait tests its own object again.
// Deferred calls have a separate mutex and are tracked by ticket, so that taking one back, queuing
// it again and flushing do not get mixed up. Timers are handed to the machine's clock with the
// dispatcher lock held. The interrupt level belongs to the thread and needs no lock.
std::mutex &DispatcherLock()
{
    static std::mutex lock;
    return lock;
}

// Shared by the waiters on all objects, so a change must wake all of them: a single wake-up could
// reach a thread that waits for another object.
std::condition_variable &DispatcherChanged()
{
    static std::condition_variable changed;
    return changed;
}

} // namespace kernel

using kernel::BugCheck;

namespace {

// Every thread starts at passive level, and no thread can change another's level.
thread_local KIRQL currentIrql = PASSIVE_LEVEL;
// Its address names the thread as a spin lock's owner.
thread_local char threadTag;

enum : UCHAR {
    EventNotification = 0,
    EventSynchronization = 1,
    SemaphoreObject = 5,
    TimerNotification = 8,
    TimerSynchronization = 9
};

// Never zero and different for each living thread, which leaves zero free to mean an unowned spin
// lock.
ULONG_PTR Self() { return reinterpret_cast<ULONG_PTR>(&threadTag); }

// atomic_ref binds to a plain LONG, so the volatile of the platform's signatures is cast away
// first.
std::atomic_ref<LONG> Atomic(LONG volatile *target) { return std::atomic_ref<LONG>(*const_cast<LONG *>(target)); }

void Acquire(PKSPIN_LOCK lock)
{
    std::atomic_ref<ULONG_PTR> owner(*lock);
    // A relaxed read is enough: only this thread ever stores its own tag, so it cannot miss a
    // match. Without the test a second take would spin for ever.
    if (owner.load(std::memory_order_relaxed) == Self())
        BugCheck(SPIN_LOCK_ALREADY_OWNED, "a spin lock taken again by its owner");
    for (int spins = 0;; ++spins) {
        // Reset on each round, because a failed exchange writes the owner it saw into expected;
        // the next try would then replace that owner instead of waiting for zero.
        ULONG_PTR expected = 0;
        if (owner.compare_exchange_weak(expected, Self(), std::memory_order_acquire))
            return;
        // The first 65 failed tries spin at full speed; later ones give up the processor so that
        // the holder can run.
        if (spins > 64)
            std::this_thread::yield();
    }
}

void Release(PKSPIN_LOCK lock)
{
    std::atomic_ref<ULONG_PTR> owner(*lock);
    if (owner.load(std::memory_order_relaxed) != Self())
        BugCheck(SPIN_LOCK_NOT_OWNED, "a spin lock released by a thread that does not hold it");
    // Pairs with the acquire order of the exchange in Acquire: the next owner sees all that was
    // written under the lock.
    owner.store(0, std::memory_order_release);
}

LONGLONG Now()
{
    // Without a machine the time stands at 0, so events and locks still work but no later deadline
    // is ever reached.
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    return machine != nullptr ? machine->clock().Now() : 0;
}

bool Signalled(const DISPATCHER_HEADER *header) { return header->SignalState > 0; }

// A satisfied wait takes what it waited for from objects that reset.
void Consume(DISPATCHER_HEADER *header)
{
    // Runs under the dispatcher lock together with the test in Wait, so two waiters cannot take
    // the same signal. Notification kinds match neither branch and stay signalled.
    if (header->Type == EventSynchronization || header->Type == TimerSynchronization)
        header->SignalState = 0;
    else if (header->Type == SemaphoreObject)
        --header->SignalState;
}

// Waits for the object (or, without one, for the time-out alone).
NTSTATUS Wait(DISPATCHER_HEADER *header, PLARGE_INTEGER timeout)
{
    // A zero time-out only tests the state and never blocks, so it is allowed one level higher, at
    // dispatch level.
    const bool zero = timeout != nullptr && timeout->QuadPart == 0;
    if (currentIrql > (zero ? DISPATCH_LEVEL : APC_LEVEL))
        BugCheck(IRQL_NOT_LESS_OR_EQUAL, "a wait above the level that allows it");
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    const auto watchdog = machine != nullptr ? machine->Watchdog() : std::chrono::milliseconds(0);
    const auto started = std::chrono::steady_clock::now();

    std::unique_lock lock(kernel::DispatcherLock());
    std::optional<LONGLONG> deadline;
    // Turns a relative time into an absolute one: -10000 at clock time 5000 gives a deadline of
    // 15000. Zero gives deadline 0, which has already passed. Now runs with the dispatcher lock
    // held, so the clock must not take that lock there.
    if (timeout != nullptr)
        deadline = timeout->QuadPart < 0 ? Now() - timeout->QuadPart : timeout->QuadPart;
    for (;;) {
        // Tested before the deadline, so an object that is signalled when the time is up still
        // ends the wait with success.
        if (header != nullptr && Signalled(header)) {
            Consume(header);
            return STATUS_SUCCESS;
        }
        if (deadline && Now() >= *deadline)
            return STATUS_TIMEOUT;
        // Measured in real time, unlike the deadline, since a virtual clock that nobody advances
        // would never end the wait. A watchdog of 0 turns this off.
        if (watchdog.count() > 0 && std::chrono::steady_clock::now() - started > watchdog)
            BugCheck(EMULATION_WATCHDOG_EXPIRED, "a wait outlived the machine's watchdog");
        // Drops the lock while it sleeps and looks again after about 50 ms even without a
        // notification, so that the deadline and the watchdog are still checked.
        kernel::DispatcherChanged().wait_for(lock, std::chrono::milliseconds(50));
    }
}

} // namespace

namespace kernel {

// Sets the level directly, without the direction checks of KeRaiseIrql and KeLowerIrql, so a scope
// may also go down. Nested scopes must end in reverse order.
IrqlScope::IrqlScope(KIRQL irql) : previous_(currentIrql) { currentIrql = irql; }
IrqlScope::~IrqlScope() { currentIrql = previous_; }

} // namespace kernel

KIRQL KeGetCurrentIrql() { return currentIrql; }

void KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql)
{
    // Raising to the current level is allowed, which lets a spin lock be taken by a thread already
    // at dispatch level.
    if (newIrql < currentIrql)
        BugCheck(IRQL_NOT_GREATER_OR_EQUAL, "KeRaiseIrql to a lower level");
    *oldIrql = currentIrql;
    currentIrql = newIrql;
}

void KeLowerIrql(KIRQL newIrql)
{
    if (newIrql > currentIrql)
        BugCheck(IRQL_NOT_LESS_OR_EQUAL, "KeLowerIrql to a higher level");
    currentIrql = newIrql;
}

KIRQL KeRaiseIrqlToDpcLevel()
{
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    return old;
}

// Zero means free, so this must not be called on a lock that is held.
void KeInitializeSpinLock(PKSPIN_LOCK lock) { std::atomic_ref<ULONG_PTR>(*lock).store(0); }

void KeAcquireSpinLock(PKSPIN_LOCK lock, PKIRQL oldIrql)
{
    if (currentIrql > DISPATCH_LEVEL)
        BugCheck(IRQL_NOT_LESS_OR_EQUAL, "KeAcquireSpinLock above dispatch level");
    // The level goes up before the lock is taken, so that the lock is never held below dispatch
    // level; KeReleaseSpinLock undoes the two steps in reverse order.
    KeRaiseIrql(DISPATCH_LEVEL, oldIrql);
    Acquire(lock);
}

void KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL newIrql)
{
    Release(lock);
    KeLowerIrql(newIrql);
}

// For callers already at dispatch level: the level is left alone, so there is no old level to hand
// back.
void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK lock)
{
    if (currentIrql < DISPATCH_LEVEL)
        BugCheck(IRQL_NOT_GREATER_OR_EQUAL, "KeAcquireSpinLockAtDpcLevel below dispatch level");
    Acquire(lock);
}

void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK lock) { Release(lock); }

// fetch_add returns the value before the change, so one is added to return the new value; the
// exchange, or and and forms return the former one.
LONG InterlockedIncrement(LONG volatile *target) { return Atomic(target).fetch_add(1) + 1; }
LONG InterlockedDecrement(LONG volatile *target) { return Atomic(target).fetch_sub(1) - 1; }
LONG InterlockedExchange(LONG volatile *target, LONG value) { return Atomic(target).exchange(value); }
LONG InterlockedOr(LONG volatile *target, LONG value) { return Atomic(target).fetch_or(value); }
LONG InterlockedAnd(LONG volatile *target, LONG value) { return Atomic(target).fetch_and(value); }

LONG InterlockedCompareExchange(LONG volatile *target, LONG exchange, LONG comparand)
{
    // On failure the value found is written into comparand, and on success comparand already
    // equals it, so the former value is returned either way. With 5 in the target, comparand 3
    // changes nothing and returns 5; comparand 5 stores the new value and also returns 5.
    Atomic(target).compare_exchange_strong(comparand, exchange);
    return comparand;
}

CHAR InterlockedExchange8(CHAR volatile *target, CHAR value)
{
    return std::atomic_ref<CHAR>(*const_cast<CHAR *>(target)).exchange(value);
}

CHAR InterlockedOr8(CHAR volatile *target, CHAR value)
{
    return std::atomic_ref<CHAR>(*const_cast<CHAR *>(target)).fetch_or(value);
}

PVOID InterlockedExchangePointer(PVOID volatile *target, PVOID value)
{
    return std::atomic_ref<PVOID>(*const_cast<PVOID *>(target)).exchange(value);
}

PVOID InterlockedCompareExchangePointer(PVOID volatile *target, PVOID exchange, PVOID comparand)
{
    // The strong form matters: a spurious failure would return the comparand, which callers read
    // as success.
    std::atomic_ref<PVOID>(*const_cast<PVOID *>(target)).compare_exchange_strong(comparand, exchange);
    return comparand;
}

void KeInitializeEvent(PKEVENT event, EVENT_TYPE type, BOOLEAN state)
{
    const std::lock_guard lock(kernel::DispatcherLock());
    event->Header = {};
    // The public type is mapped to the internal numbering that Consume looks at.
    event->Header.Type = type == NotificationEvent ? EventNotification : EventSynchronization;
    event->Header.SignalState = state ? 1 : 0;
}

LONG KeSetEvent(PKEVENT event, KPRIORITY, BOOLEAN)
{
    if (currentIrql > DISPATCH_LEVEL)
        BugCheck(IRQL_NOT_LESS_OR_EQUAL, "KeSetEvent above dispatch level");
    const std::lock_guard lock(kernel::DispatcherLock());
    const LONG previous = event->Header.SignalState;
    // The state is set, not counted: two sets with no wait in between let only one waiter through
    // a synchronization event.
    event->Header.SignalState = 1;
    kernel::DispatcherChanged().notify_all();
    return previous;
}

void KeClearEvent(PKEVENT event)
{
    const std::lock_guard lock(kernel::DispatcherLock());
    // No notification is needed, as clearing an event cannot end a wait.
    event->Header.SignalState = 0;
}

LONG KeResetEvent(PKEVENT event)
{
    const std::lock_guard lock(kernel::DispatcherLock());
    const LONG previous = event->Header.SignalState;
    event->Header.SignalState = 0;
    return previous;
}

LONG KeReadStateEvent(PKEVENT event)
{
    const std::lock_guard lock(kernel::DispatcherLock());
    return event->Header.SignalState;
}

void KeInitializeSemaphore(PKSEMAPHORE semaphore, LONG count, LONG limit)
{
    const std::lock_guard lock(kernel::DispatcherLock());
    semaphore->Header = {};
    semaphore->Header.Type = SemaphoreObject;
    semaphore->Header.SignalState = count;
    semaphore->Limit = limit;
}

LONG KeReleaseSemaphore(PKSEMAPHORE semaphore, KPRIORITY, LONG adjustment, BOOLEAN)
{
    const std::lock_guard lock(kernel::DispatcherLock());
    const LONG previous = semaphore->Header.SignalState;
    // Compared by subtraction so that a large adjustment cannot overflow the sum. With limit 3 and
    // count 2, an adjustment of 2 gives 2 > 1 and stops the machine.
    if (adjustment <= 0 || previous > semaphore->Limit - adjustment)
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "a semaphore released past its limit");
    semaphore->Header.SignalState = previous + adjustment;
    kernel::DispatcherChanged().notify_all();
    return previous;
}

NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON, KPROCESSOR_MODE, BOOLEAN, PLARGE_INTEGER timeout)
{
    return Wait(static_cast<DISPATCHER_HEADER *>(object), timeout);
}

NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE, BOOLEAN, PLARGE_INTEGER interval)
{
    if (interval->QuadPart == 0) {
        std::this_thread::yield();
        return STATUS_SUCCESS;
    }
    // With no object the wait can end only by its time-out, which is the expected outcome here, so
    // the status is dropped.
    Wait(nullptr, interval);
    return STATUS_SUCCESS;
}

void ExInitializeFastMutex(PFAST_MUTEX mutex)
{
    // 1 is free, 0 is held with nobody waiting, and each waiter takes it one lower.
    mutex->Count = 1;
    mutex->Owner = nullptr;
    mutex->OldIrql = 0;
    KeInitializeEvent(&mutex->Event, SynchronizationEvent, FALSE);
}

void ExAcquireFastMutex(PFAST_MUTEX mutex)
{
    if (currentIrql > APC_LEVEL)
        BugCheck(IRQL_NOT_LESS_OR_EQUAL, "ExAcquireFastMutex above APC level");
    if (std::atomic_ref<PVOID>(mutex->Owner).load() == &threadTag)
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "a fast mutex taken again by its owner");
    const KIRQL old = currentIrql;
    // The first taker brings 1 to 0 and goes on. A second gets -1 and sleeps until a release sets
    // the event; the count already includes it, so it does not decrement again.
    if (InterlockedDecrement(&mutex->Count) != 0)
        KeWaitForSingleObject(&mutex->Event, Executive, KernelMode, FALSE, nullptr);
    std::atomic_ref<PVOID>(mutex->Owner).store(&threadTag);
    // Written only once the mutex is held, since the field belongs to the holder.
    mutex->OldIrql = old;
    currentIrql = APC_LEVEL;
}

void ExReleaseFastMutex(PFAST_MUTEX mutex)
{
    if (std::atomic_ref<PVOID>(mutex->Owner).load() != &threadTag)
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "a fast mutex released by a thread that does not hold it");
    // Read before the count goes up, because the next holder may overwrite OldIrql at once.
    const KIRQL old = static_cast<KIRQL>(mutex->OldIrql);
    std::atomic_ref<PVOID>(mutex->Owner).store(nullptr);
    // With one waiter the count goes from -1 to 0, which is not 1, so the event is set and the
    // mutex passes on. With none it goes from 0 to 1.
    if (InterlockedIncrement(&mutex->Count) != 1)
        KeSetEvent(&mutex->Event, 0, FALSE);
    currentIrql = old;
}

void KeInitializeDpc(PKDPC dpc, PKDEFERRED_ROUTINE routine, PVOID context)
{
    dpc->DeferredRoutine = routine;
    dpc->DeferredContext = context;
    dpc->SystemArgument1 = nullptr;
    dpc->SystemArgument2 = nullptr;
    dpc->Inserted = 0;
}

namespace {

// The deferred calls posted and not yet ended, by ticket, for the flush.
struct PendingCalls {
    std::mutex mutex;
    std::condition_variable ended;
    // A ticket stays here until its posted work has ended, even when the call was taken back; the
    // entry in queued goes sooner.
    std::set<uint64_t> tickets;
    // The calls still queued, by their object: a call taken back never
    // touches its object again, which its owner may have freed by then.
    std::map<PKDPC, uint64_t> queued;
    // Only grows, so the smallest ticket in the set is the oldest one outstanding.
    uint64_t next = 1;
};

PendingCalls &pendingCalls()
{
    static PendingCalls calls;
    return calls;
}

} // namespace

BOOLEAN KeInsertQueueDpc(PKDPC dpc, PVOID argument1, PVOID argument2)
{
    PendingCalls &calls = pendingCalls();
    uint64_t ticket;
    {
        const std::lock_guard hold(calls.mutex);
        // The map decides whether a call is queued; the record's Inserted field only mirrors it.
        if (calls.queued.count(dpc) != 0)
            return FALSE;
        dpc->SystemArgument1 = argument1;
        dpc->SystemArgument2 = argument2;
        InterlockedExchange(&dpc->Inserted, 1);
        ticket = calls.next++;
        calls.tickets.insert(ticket);
        calls.queued[dpc] = ticket;
    }
    // Posted after the mutex is let go, since the work takes the same mutex. The ticket tells this
    // posting from a later one of the same object: if ticket 1 is taken back and the object queued
    // again as 2, work 1 finds 2 and does nothing.
    kernel::Machine::Current().scheduler().Post("deferred call", DISPATCH_LEVEL, [dpc, ticket] {
        PendingCalls &pending = pendingCalls();
        PKDEFERRED_ROUTINE routine = nullptr;
        PVOID context = nullptr, first = nullptr, second = nullptr;
        {
            const std::lock_guard hold(pending.mutex);
            const auto it = pending.queued.find(dpc);
            // Taken back by KeRemoveQueueDpc before it ran: dpc is not read.
            // The call is read under the lock: once it is off the queue the
            // object may be queued again, with new arguments, at once.
            if (it != pending.queued.end() && it->second == ticket) {
                pending.queued.erase(it);
                routine = dpc->DeferredRoutine;
                context = dpc->DeferredContext;
                first = dpc->SystemArgument1;
                second = dpc->SystemArgument2;
                InterlockedExchange(&dpc->Inserted, 0);
            }
        }
        // Runs without the mutex, so the routine may queue its own object again.
        if (routine)
            routine(dpc, context, first, second);
        const std::lock_guard hold(pending.mutex);
        // Erased only after the routine has returned, so a flush also waits for a call that is
        // running.
        pending.tickets.erase(ticket);
        pending.ended.notify_all();
    });
    return TRUE;
}

void KeFlushQueuedDpcs()
{
    PendingCalls &calls = pendingCalls();
    std::unique_lock hold(calls.mutex);
    // If next is 5, the flush waits for tickets 1 to 4 and ignores calls queued meanwhile. A
    // deferred routine must not flush: its own ticket would never leave the set.
    const uint64_t before = calls.next;
    calls.ended.wait(hold, [&] { return calls.tickets.empty() || *calls.tickets.begin() >= before; });
}

BOOLEAN KeRemoveQueueDpc(PKDPC dpc)
{
    PendingCalls &calls = pendingCalls();
    const std::lock_guard hold(calls.mutex);
    // FALSE also when the routine has already started, so a caller about to free the object must
    // then flush. The ticket is left for the posted work to end.
    if (calls.queued.erase(dpc) == 0)
        return FALSE;
    InterlockedExchange(&dpc->Inserted, 0);
    return TRUE;
}

void KeInitializeTimer(PKTIMER timer) { KeInitializeTimerEx(timer, NotificationTimer); }

void KeInitializeTimerEx(PKTIMER timer, TIMER_TYPE type)
{
    // Nothing here takes the timer off the clock, so one that is still set has to be cancelled
    // first.
    const std::lock_guard lock(kernel::DispatcherLock());
    timer->Header = {};
    timer->Header.Type = type == NotificationTimer ? TimerNotification : TimerSynchronization;
    timer->DueTime = 0;
    timer->Period = 0;
    timer->Dpc = nullptr;
    timer->Inserted = 0;
}

BOOLEAN KeSetTimer(PKTIMER timer, LARGE_INTEGER dueTime, PKDPC dpc) { return KeSetTimerEx(timer, dueTime, 0, dpc); }

BOOLEAN KeSetTimerEx(PKTIMER timer, LARGE_INTEGER dueTime, LONG period, PKDPC dpc)
{
    kernel::Clock &clock = kernel::Machine::Current().clock();
    const std::lock_guard lock(kernel::DispatcherLock());
    // Taken off the clock before its fields change and put back after, so setting a timer again
    // replaces the earlier setting.
    const bool wasSet = clock.RemoveTimer(timer);
    // A due time of -10000000 set at clock time 3000000 becomes 13000000; a positive one is kept
    // as absolute.
    timer->DueTime = dueTime.QuadPart < 0 ? clock.Now() - dueTime.QuadPart : dueTime.QuadPart;
    timer->Period = period;
    timer->Dpc = dpc;
    timer->Header.SignalState = 0;
    clock.InsertTimer(timer);
    return wasSet;
}

BOOLEAN KeCancelTimer(PKTIMER timer)
{
    kernel::Clock &clock = kernel::Machine::Current().clock();
    const std::lock_guard lock(kernel::DispatcherLock());
    return clock.RemoveTimer(timer);
}

BOOLEAN KeReadStateTimer(PKTIMER timer)
{
    const std::lock_guard lock(kernel::DispatcherLock());
    return timer->Header.SignalState > 0;
}

void KeQuerySystemTime(PLARGE_INTEGER time) { time->QuadPart = Now(); }

ULONGLONG KeQueryInterruptTime() { return static_cast<ULONGLONG>(Now()); }

// One second is 10000000 units, or 64 ticks; a part of a tick is dropped.
void KeQueryTickCount(PLARGE_INTEGER ticks) { ticks->QuadPart = Now() / KeQueryTimeIncrement(); }

// A tick of 15.625 ms, as the platform's default timer resolution.
ULONG KeQueryTimeIncrement() { return 156250; }
