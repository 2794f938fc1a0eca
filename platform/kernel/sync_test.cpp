// Interrupt levels, locks, dispatcher objects, the virtual clock, timers,
// deferred calls, work items and the watchdog.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "platform/kernel/io_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"
#include "platform/kernel/wdm.h"

namespace {

using namespace std::chrono_literals;
using kernel::testing::KernelTest;

// Checks the kernel emulation's rules of level, locking and time through its public calls. Broken
// rules are run in child processes that must die with the right stop code. Most other tests use a
// machine whose scheduler is manual and whose clock moves only by Advance, so a test first moves
// time, then looks at the pending work, then runs it. Short real-time waits on futures show that a
// thread is still blocked.
LARGE_INTEGER RelativeTime(std::chrono::milliseconds ms)
{
    LARGE_INTEGER t;
    // One millisecond is 10000 units of 100 ns and the minus sign makes the time relative: 1000 ms
    // becomes -10000000.
    t.QuadPart = -static_cast<LONGLONG>(ms.count()) * 10000;
    return t;
}

// Posted work stays queued until a test calls Run or RunAll, so the state between queuing and
// running can be checked.
class ManualMachine : public KernelTest {
protected:
    ManualMachine() : KernelTest(kernel::SchedulerMode::Manual) {}
};

TEST(IrqlRules, BrokenRulesStopTheMachine)
{
    // Makes each death test start the test program afresh instead of only forking, which matters
    // because one case starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *name;
        // A plain function pointer, so the case lambdas cannot capture anything.
        void (*run)();
        // Matched as a pattern against what the dying process writes to its error output.
        const char *stop;
    } cases[] = {
        {"wait at dispatch level",
         [] {
             KEVENT e;
             KeInitializeEvent(&e, NotificationEvent, FALSE);
             KIRQL old;
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             // The null time-out lowers the limit to APC level, so the level check stops the
             // machine before the event is looked at.
             KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, nullptr);
         },
         "STOP: 0x0000000A"},
        {"fast mutex at dispatch level",
         [] {
             FAST_MUTEX m;
             ExInitializeFastMutex(&m);
             KIRQL old;
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             ExAcquireFastMutex(&m);
         },
         "STOP: 0x0000000A"},
        {"spin lock taken twice",
         [] {
             KSPIN_LOCK lock;
             KeInitializeSpinLock(&lock);
             KIRQL a, b;
             KeAcquireSpinLock(&lock, &a);
             // The thread is already at dispatch level, which passes the level checks, so it is
             // the owner test in Acquire that stops it.
             KeAcquireSpinLock(&lock, &b);
         },
         "STOP: 0x0000000F"},
        {"spin lock released by another thread",
         [] {
             KSPIN_LOCK lock;
             KeInitializeSpinLock(&lock);
             KIRQL a;
             KeAcquireSpinLock(&lock, &a);
             // The new thread has a tag of its own, which differs from the owner stored in the
             // lock.
             std::thread([&] { KeReleaseSpinLockFromDpcLevel(&lock); }).join();
         },
         "STOP: 0x00000010"},
        {"raise to a lower level",
         [] {
             KIRQL old;
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             // Passive is 0 and the level is already 2; going down is left to KeLowerIrql.
             KeRaiseIrql(PASSIVE_LEVEL, &old);
         },
         "STOP: 0x00000009"},
    };
    // The levels and locks changed by a case die with its child process, so each case starts at
    // passive level.
    for (const auto &c : cases)
        EXPECT_DEATH(c.run(), c.stop) << c.name;
}

TEST(IrqlRules, SpinLocksRaiseToDispatchAndRestore)
{
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    KIRQL old;
    KeAcquireSpinLock(&lock, &old);
    EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
    EXPECT_EQ(old, PASSIVE_LEVEL);
    KeReleaseSpinLock(&lock, old);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

TEST(Locks, FastMutexAndSpinLockExcludeEachOther)
{
    FAST_MUTEX mutex;
    ExInitializeFastMutex(&mutex);
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    // Plain variables on purpose: if a lock let two threads in at once, increments could be lost
    // and the totals fall short.
    long underMutex = 0;
    long underLock = 0;
    LONG interlocked = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                ExAcquireFastMutex(&mutex);
                // Holds on every round only if both releases put the thread's level back to
                // passive.
                EXPECT_EQ(KeGetCurrentIrql(), APC_LEVEL);
                ++underMutex;
                ExReleaseFastMutex(&mutex);
                KIRQL old;
                KeAcquireSpinLock(&lock, &old);
                ++underLock;
                KeReleaseSpinLock(&lock, old);
                // Done outside both locks, so only the atomic operation itself protects this
                // counter.
                InterlockedIncrement(&interlocked);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    // Four threads of 2000 rounds each make 8000; the joins above make the plain reads valid.
    EXPECT_EQ(underMutex, 8000);
    EXPECT_EQ(underLock, 8000);
    EXPECT_EQ(interlocked, 8000);
}

TEST_F(ManualMachine, EventsOfBothKinds)
{
    KEVENT notification, synchronization;
    KeInitializeEvent(&notification, NotificationEvent, FALSE);
    KeInitializeEvent(&synchronization, SynchronizationEvent, TRUE);
    // Zero makes each wait below a test of the state that returns at once.
    LARGE_INTEGER now{};
    EXPECT_EQ(KeWaitForSingleObject(&notification, Executive, KernelMode, FALSE, &now), STATUS_TIMEOUT);
    EXPECT_EQ(KeSetEvent(&notification, 0, FALSE), 0);
    EXPECT_EQ(KeSetEvent(&notification, 0, FALSE), 1) << "the former state";
    EXPECT_EQ(KeWaitForSingleObject(&notification, Executive, KernelMode, FALSE, &now), STATUS_SUCCESS);
    EXPECT_EQ(KeWaitForSingleObject(&notification, Executive, KernelMode, FALSE, &now), STATUS_SUCCESS)
        << "a notification event stays set";
    // The event was created signalled; this wait takes the signal, so the next one times out.
    EXPECT_EQ(KeWaitForSingleObject(&synchronization, Executive, KernelMode, FALSE, &now), STATUS_SUCCESS);
    EXPECT_EQ(KeWaitForSingleObject(&synchronization, Executive, KernelMode, FALSE, &now), STATUS_TIMEOUT)
        << "a synchronisation event lets one waiter through";

    // A waiter on another thread ends when the event is set.
    KeClearEvent(&notification);
    // Waits without a time-out, so only KeSetEvent on the test's thread can end it.
    auto waiter = std::async(std::launch::async, [&] {
        return KeWaitForSingleObject(&notification, Executive, KernelMode, FALSE, nullptr);
    });
    // Twenty real milliseconds without a result show that the cleared event really blocks.
    EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout);
    KeSetEvent(&notification, 0, FALSE);
    EXPECT_EQ(waiter.get(), STATUS_SUCCESS);
}

TEST_F(ManualMachine, TimedWaitsEndOnlyWhenTheVirtualClockPassesTheirTime)
{
    KEVENT never;
    KeInitializeEvent(&never, NotificationEvent, FALSE);
    auto waiter = std::async(std::launch::async, [&] {
        // The deadline is worked out when the waiter enters the wait, so the clock must not be
        // advanced before then; the real wait below gives it time to get there.
        LARGE_INTEGER timeout = RelativeTime(1000ms);
        return KeWaitForSingleObject(&never, Executive, KernelMode, FALSE, &timeout);
    });
    // The clock has not moved: however long the test waits, so does the waiter.
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    machine().clock().Advance(999ms);
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    // Brings the clock to exactly 1000 ms, which is enough because the deadline is compared with
    // >=.
    machine().clock().Advance(1ms);
    EXPECT_EQ(waiter.get(), STATUS_TIMEOUT);

    // Starts with the clock at 1000 ms, so the sleep ends at 6000 ms.
    auto sleeper = std::async(std::launch::async, [] {
        LARGE_INTEGER interval = RelativeTime(5000ms);
        return KeDelayExecutionThread(KernelMode, FALSE, &interval);
    });
    EXPECT_EQ(sleeper.wait_for(50ms), std::future_status::timeout);
    machine().clock().Advance(5s);
    // A delay that runs its full time reports success, although the wait inside it ended by
    // time-out.
    EXPECT_EQ(sleeper.get(), STATUS_SUCCESS);
}

TEST_F(ManualMachine, TimersFireTheirCallsOnTheSchedulerWhenDue)
{
    struct Fired {
        int count = 0;
        KIRQL irql = PASSIVE_LEVEL;
    } fired;
    KDPC dpc;
    KeInitializeDpc(
        &dpc,
        [](PKDPC, PVOID context, PVOID, PVOID) {
            auto *f = static_cast<Fired *>(context);
            ++f->count;
            f->irql = KeGetCurrentIrql();
        },
        &fired);
    KTIMER timer;
    KeInitializeTimer(&timer);
    // FALSE because the timer was not set before. It is first due at 1000 ms and then every 500
    // ms.
    EXPECT_FALSE(KeSetTimerEx(&timer, RelativeTime(1000ms), 500, &dpc));

    machine().clock().Advance(999ms);
    EXPECT_TRUE(machine().scheduler().PendingWork().empty());
    EXPECT_FALSE(KeReadStateTimer(&timer));
    machine().clock().Advance(1ms);
    // The timer is signalled as soon as it is due, before its deferred call has run.
    EXPECT_TRUE(KeReadStateTimer(&timer));
    EXPECT_EQ(machine().scheduler().PendingWork(), std::vector<std::string>{"deferred call"});
    EXPECT_EQ(fired.count, 0) << "until the test runs it";
    EXPECT_EQ(machine().scheduler().RunAll(), 1u);
    EXPECT_EQ(fired.count, 1);
    // Fired starts at passive level, so this value can only come from the routine.
    EXPECT_EQ(fired.irql, DISPATCH_LEVEL);

    // A period of 500 ms: two more in the next second, then none once cancelled.
    machine().clock().Advance(1000ms);
    machine().scheduler().RunAll();
    // The due times 1500 and 2000 ms both pass within one Advance. The second finds the call still
    // queued, so the count goes from 1 to 2 and not to 3.
    EXPECT_EQ(fired.count, 2) << "a call already queued is not queued twice";
    machine().clock().Advance(500ms);
    machine().scheduler().RunAll();
    EXPECT_EQ(fired.count, 3);
    // TRUE because a periodic timer stays set after it has fired.
    EXPECT_TRUE(KeCancelTimer(&timer));
    machine().clock().Advance(5s);
    EXPECT_EQ(machine().scheduler().RunAll(), 0u);
}

TEST_F(ManualMachine, ACallTakenBackIsNeitherRunNorTouchedAgain)
{
    int runs = 0;
    // The owner frees the call's object once it took the call back, as a
    // driver frees a stream; the sanitizers see any later touch.
    auto dpc = std::make_unique<KDPC>();
    KeInitializeDpc(
        dpc.get(), [](PKDPC, PVOID context, PVOID, PVOID) { ++*static_cast<int *>(context); }, &runs);
    EXPECT_TRUE(KeInsertQueueDpc(dpc.get(), nullptr, nullptr));
    EXPECT_FALSE(KeInsertQueueDpc(dpc.get(), nullptr, nullptr)) << "queued once";
    EXPECT_TRUE(KeRemoveQueueDpc(dpc.get()));
    // The first removal took the only entry, so there is nothing left to take back.
    EXPECT_FALSE(KeRemoveQueueDpc(dpc.get()));
    dpc.reset();
    // The posted work is still in the scheduler and counts as one; it finds no entry for the
    // object and ends without reading it.
    EXPECT_EQ(machine().scheduler().RunAll(), 1u);
    EXPECT_EQ(runs, 0);

    // Queued again after being taken back: it runs once, for the new call.
    KDPC again;
    KeInitializeDpc(
        &again, [](PKDPC, PVOID context, PVOID, PVOID) { ++*static_cast<int *>(context); }, &runs);
    EXPECT_TRUE(KeInsertQueueDpc(&again, nullptr, nullptr));
    EXPECT_TRUE(KeRemoveQueueDpc(&again));
    // Two pieces of work are now posted for one object. The older ticket no longer matches the
    // queue, so only the newer one calls the routine.
    EXPECT_TRUE(KeInsertQueueDpc(&again, nullptr, nullptr));
    machine().scheduler().RunAll();
    EXPECT_EQ(runs, 1);
}

TEST_F(ManualMachine, WorkItemsRunAtPassiveLevelWhenTheTestSays)
{
    kernel::testing::ScriptedDriver driver("worktest");
    PDEVICE_OBJECT device = driver.AddDevice([](PDEVICE_OBJECT, PIRP) { return STATUS_SUCCESS; });
    PIO_WORKITEM item = IoAllocateWorkItem(device);
    struct Ran {
        PDEVICE_OBJECT device = nullptr;
        // Starts at a level other than passive, so the check below cannot pass unless the routine
        // ran.
        KIRQL irql = HIGH_LEVEL;
    } ran;
    {
        KIRQL old;
        // Queued from dispatch level to show that the routine does not inherit the level of the
        // caller.
        KeRaiseIrql(DISPATCH_LEVEL, &old);
        IoQueueWorkItem(
            item,
            [](PDEVICE_OBJECT d, PVOID context) {
                static_cast<Ran *>(context)->device = d;
                static_cast<Ran *>(context)->irql = KeGetCurrentIrql();
            },
            DelayedWorkQueue, &ran);
        KeLowerIrql(old);
    }
    // Queuing alone must not run the routine.
    EXPECT_EQ(ran.device, nullptr);
    EXPECT_TRUE(machine().scheduler().Run("work item"));
    EXPECT_EQ(ran.device, device);
    EXPECT_EQ(ran.irql, PASSIVE_LEVEL);
    // Freed only after the item has run.
    IoFreeWorkItem(item);
}

// The event is never set and the wait has no time-out, so only the watchdog can end it. It counts
// real time, and the wait loop looks about every 50 ms, so the stop comes soon after 100 ms.
TEST(Watchdog, AWaitThatNeverEndsStopsTheMachine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            kernel::MachineOptions options;
            options.watchdog = 100ms;
            kernel::Machine machine(options);
            KEVENT never;
            KeInitializeEvent(&never, NotificationEvent, FALSE);
            KeWaitForSingleObject(&never, Executive, KernelMode, FALSE, nullptr);
        },
        "STOP: 0xE0000001");
}

} // namespace
