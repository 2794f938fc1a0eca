// The request queue: stalls, restarts, aborts, cancels, cleanup per file,
// stall-and-notify, and a cancel that races the queue's start of the next
// request.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "idcard/driver/generic.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"

namespace {

using kernel::testing::KernelTest;

// Drives the queue functions with real IRPs and checks which were started, in what order, and with
// what status they ended. Queue builds a request and passes it to QueueStartPacket; StartIo merely
// records it in started_, so it stays current until the test calls Complete, which ends it and
// lets the queue go on. The static pointer running links the context-free callbacks to the
// fixture. Both queues begin stalled, so each test restarts a queue before it expects a start.
struct Queued {
    PIRP irp;
    KEVENT done;
    bool Finished() const { return KeReadStateEvent(const_cast<PKEVENT>(&done)) != 0; }
    NTSTATUS IrpStatus() const { return irp->IoStatus.Status; }
};

class QueueTest : public KernelTest {
protected:
    QueueTest()
    {
        device_ = driver_.AddDevice([](PDEVICE_OBJECT, PIRP) { return STATUS_SUCCESS; });
        QueueInit(&queue_, StartIo);
        QueueInit(&second_, StartIo);
        running = this;
    }
    ~QueueTest() override
    {
        // The requests still belong to the fixture here, since their completion routine keeps the
        // I/O manager from finishing with them.
        for (auto &q : queued_)
            IoFreeIrp(q->irp);
        running = nullptr;
    }

    static void StartIo(PDEVICE_OBJECT, PIRP irp)
    {
        // Holds for both ways in, from QueueStartPacket and from QueueStartNext, as StartLocked
        // lowers the level only after this routine returns.
        EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
        running->started_.push_back(irp);
    }

    // A request of a file, queued as a driver's dispatch routine queues it.
    Queued &Queue(RequestQueue &q, PFILE_OBJECT file = nullptr, PDRIVER_CANCEL cancel = CancelRoutine,
                  bool cancelled = false)
    {
        // Kept on the heap so that the address of done, given to the completion routine, and the
        // returned reference stay good when queued_ grows.
        auto entry = std::make_unique<Queued>();
        KeInitializeEvent(&entry->done, NotificationEvent, FALSE);
        entry->irp = IoAllocateIrp(2, FALSE);
        // Makes the upper of the two stack locations current. The completion routine is then
        // stored in the lower one, which the second move makes current and which carries the file
        // object QueueCleanup compares.
        IoSetNextIrpStackLocation(entry->irp);
        IoSetCompletionRoutine(
            entry->irp,
            [](PDEVICE_OBJECT, PIRP, PVOID context) {
                KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
                // Stops completion here, so the IRP is not freed and its IoStatus can still be
                // read.
                return STATUS_MORE_PROCESSING_REQUIRED;
            },
            &entry->done, TRUE, TRUE, TRUE);
        IoSetNextIrpStackLocation(entry->irp);
        IoGetCurrentIrpStackLocation(entry->irp)->FileObject = file;
        IoGetCurrentIrpStackLocation(entry->irp)->DeviceObject = device_;
        IoMarkIrpPending(entry->irp);
        // Set directly, with no cancel routine called, to imitate a cancel that came before the
        // request was queued.
        entry->irp->Cancel = cancelled;
        queued_.push_back(std::move(entry));
        QueueStartPacket(&q, device_, queued_.back()->irp, cancel);
        return *queued_.back();
    }
    void Complete(RequestQueue &q, PIRP irp)
    {
        irp->IoStatus.Status = STATUS_SUCCESS;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        // Must follow the completion: it clears CurrentIrp and, if the queue is open, starts the
        // next request before it returns.
        QueueStartNext(&q, device_);
    }

    // Works on queue_ alone, so it fits only requests waiting there.
    static void CancelRoutine(PDEVICE_OBJECT, PIRP irp) { QueueCancel(&running->queue_, irp); }

    static inline QueueTest *running = nullptr; // the fixture the start routine reports to
    kernel::testing::ScriptedDriver driver_{"queuetest"};
    PDEVICE_OBJECT device_;
    RequestQueue queue_{};
    RequestQueue second_{};
    std::vector<PIRP> started_;
    std::vector<std::unique_ptr<Queued>> queued_;
};

TEST_F(QueueTest, ANewQueueWaitsForItsFirstRestartThenStartsOneAtATimeInOrder)
{
    Queued &a = Queue(queue_);
    Queued &b = Queue(queue_);
    EXPECT_TRUE(started_.empty()) << "born stalled";
    // The stall count goes from 1 to 0 and a, the head of the list, starts; b waits because a is
    // now current.
    QueueRestart(&queue_, device_);
    ASSERT_EQ(started_, std::vector<PIRP>{a.irp});
    Queued &c = Queue(queue_);
    EXPECT_EQ(started_.size(), 1u) << "one current at a time";
    Complete(queue_, a.irp);
    EXPECT_EQ(started_, (std::vector<PIRP>{a.irp, b.irp}));
    Complete(queue_, b.irp);
    Complete(queue_, c.irp);
    EXPECT_EQ(started_, (std::vector<PIRP>{a.irp, b.irp, c.irp}));
    EXPECT_TRUE(a.Finished() && b.Finished() && c.Finished());
}

TEST_F(QueueTest, StallsPairWithRestartsAndARestartWithoutStallChangesNothing)
{
    QueueRestart(&queue_, device_);
    // The count is already 0 and stays there. Were it to reach -1, the stall that follows would
    // only bring it back to 0 and a would start.
    QueueRestart(&queue_, device_);
    QueueStall(&queue_);
    Queued &a = Queue(queue_);
    EXPECT_TRUE(started_.empty()) << "the stall after a spare restart still stalls";
    QueueStall(&queue_);
    // Two stalls are counted by now, so this restart leaves 1 and the next one opens the queue.
    QueueRestart(&queue_, device_);
    EXPECT_TRUE(started_.empty());
    QueueRestart(&queue_, device_);
    EXPECT_EQ(started_, std::vector<PIRP>{a.irp});
    Complete(queue_, a.irp);
}

TEST_F(QueueTest, AnAbortEndsTheWaitingAndRefusesTheNewUntilAllowed)
{
    Queued &a = Queue(queue_);
    QueueAbort(&queue_, STATUS_DELETE_PENDING);
    EXPECT_TRUE(a.Finished());
    EXPECT_EQ(a.IrpStatus(), STATUS_DELETE_PENDING);
    Queued &b = Queue(queue_);
    EXPECT_EQ(b.IrpStatus(), STATUS_DELETE_PENDING) << "refused at once";
    // A table with one queue is enough to reach the functions that work on a whole extension.
    GenericExtension pdx{};
    RequestQueue *table[] = {&queue_};
    pdx.Queues = table;
    pdx.NumQueues = 1;
    pdx.DeviceObject = device_;
    QueuesAllow(&pdx);
    // The abort did not touch the stall from QueueInit, so it takes this restart before c can
    // start.
    QueuesRestart(&pdx);
    Queued &c = Queue(queue_);
    EXPECT_EQ(started_, std::vector<PIRP>{c.irp});
    Complete(queue_, c.irp);
}

TEST_F(QueueTest, CancelledRequestsAreCompletedAndNeverStarted)
{
    Queued &a = Queue(queue_);
    EXPECT_TRUE(IoCancelIrp(a.irp));
    EXPECT_EQ(a.IrpStatus(), STATUS_CANCELLED);
    // QueueStartPacket finds Cancel set, takes its own routine back and completes the request
    // without putting it on the list.
    Queued &b = Queue(queue_, nullptr, CancelRoutine, true);
    EXPECT_EQ(b.IrpStatus(), STATUS_CANCELLED) << "cancelled before it reached the queue";
    QueueRestart(&queue_, device_);
    EXPECT_TRUE(started_.empty());
}

TEST_F(QueueTest, CleanupTakesOnlyTheFilesWaitingRequests)
{
    FILE_OBJECT one{}, two{};
    QueueRestart(&queue_, device_);
    // Starts at once and leaves the list, which is why the cleanup for the same file passes it by.
    Queued &current = Queue(queue_, &one);
    Queued &waiting = Queue(queue_, &one);
    Queued &other = Queue(queue_, &two);
    QueueCleanup(&queue_, &one, STATUS_CANCELLED);
    EXPECT_EQ(waiting.IrpStatus(), STATUS_CANCELLED);
    EXPECT_FALSE(current.Finished()) << "the current request runs on";
    EXPECT_FALSE(other.Finished());
    Complete(queue_, current.irp);
    EXPECT_EQ(started_, (std::vector<PIRP>{current.irp, other.irp}));
    Complete(queue_, other.irp);
}

// The cancel routine stops between IoCancelIrp taking it and the queue's
// own cancel, while the queue takes the request out to start it.
TEST_F(QueueTest, ACancelRacingTheStartOfTheNextRequestWinsAndTheRequestIsNotStarted)
{
    // Static because a lambda must have no captures to convert to a PDRIVER_CANCEL. 1 says the
    // cancel has taken the routine, 2 lets it go on.
    static std::atomic<int> phase;
    phase = 0;
    const PDRIVER_CANCEL pausing = [](PDEVICE_OBJECT device, PIRP irp) {
        phase = 1;
        while (phase != 2)
            std::this_thread::yield();
        CancelRoutine(device, irp);
    };
    QueueRestart(&queue_, device_);
    Queued &a = Queue(queue_);
    Queued &b = Queue(queue_, nullptr, pausing);
    std::thread canceller([&] { IoCancelIrp(b.irp); });
    while (phase != 1)
        std::this_thread::yield();
    // TakeNext finds the routine of b gone, links its entry to itself and starts nothing. The
    // later RemoveEntryList in QueueCancel then touches only b, not the queue's list.
    Complete(queue_, a.irp);
    EXPECT_EQ(started_, std::vector<PIRP>{a.irp}) << "the cancelled request was skipped";
    EXPECT_FALSE(b.Finished());
    phase = 2;
    canceller.join();
    EXPECT_EQ(b.IrpStatus(), STATUS_CANCELLED);
    // Starts at once, which shows that skipping b left CurrentIrp null and the list usable.
    Queued &c = Queue(queue_);
    EXPECT_EQ(started_, (std::vector<PIRP>{a.irp, c.irp})) << "the queue goes on";
    Complete(queue_, c.irp);
}

TEST_F(QueueTest, StallAndNotifyCallsOnceWhenEveryBusyQueueIsIdle)
{
    static int notified;
    notified = 0;
    const QueueNotifyRoutine notify = [](PVOID) { ++notified; };
    RequestQueue *table[] = {&queue_, &second_};

    // Even with nothing busy the call stalls both queues, taking their counts from 1 to 2; hence
    // the two restarts of each below.
    EXPECT_EQ(QueuesStallAndNotify(table, 2, notify, nullptr), STATUS_SUCCESS) << "nothing busy";
    EXPECT_EQ(notified, 0);
    for (auto *q : table) {
        QueueRestart(q, device_);
        QueueRestart(q, device_);
    }

    Queued &a = Queue(queue_);
    Queued &b = Queue(second_);
    EXPECT_EQ(QueuesStallAndNotify(table, 2, notify, nullptr), STATUS_PENDING);
    // The refusal comes before any count is raised, so one restart is enough later to start c.
    EXPECT_EQ(QueuesStallAndNotify(table, 2, notify, nullptr), STATUS_INVALID_DEVICE_REQUEST) << "one notify at a time";
    Complete(queue_, a.irp);
    EXPECT_EQ(notified, 0) << "the other is still busy";
    Complete(second_, b.irp);
    EXPECT_EQ(notified, 1);
    Queued &c = Queue(queue_);
    EXPECT_FALSE(c.Finished()) << "stalled";
    EXPECT_EQ(started_.size(), 2u);
    QueueRestart(&queue_, device_);
    EXPECT_EQ(started_.back(), c.irp) << "the refused second call left the stall count as it was";
    Complete(queue_, c.irp);

    Queued &d = Queue(queue_);
    Queued &e = Queue(second_);
    // The stall from the pending call still holds second_, so e has been waiting; this restart
    // makes it current.
    QueueRestart(&second_, device_);
    // With d and e both current the call needs a shared countdown, and that allocation is the one
    // made to fail.
    machine().pool().FailAllocation(1, GenericPoolTag);
    EXPECT_EQ(QueuesStallAndNotify(table, 2, notify, nullptr), STATUS_INSUFFICIENT_RESOURCES);
    // The failed call left no notify routine in either queue, so these two ends keep notified at
    // 1.
    Complete(queue_, d.irp);
    Complete(second_, e.irp);
    EXPECT_EQ(notified, 1);
}

TEST_F(QueueTest, WaitCurrentReturnsWhenTheCurrentRequestEnds)
{
    QueueRestart(&queue_, device_);
    // With no current request the wait returns at once, though the idle event has not been set.
    QueueWaitCurrent(&queue_);
    Queued &a = Queue(queue_);
    std::atomic<bool> waited{false};
    // The wait begins by clearing the idle event: set, it shows when the
    // waiter is that far; nothing but the completion sets it again.
    KeSetEvent(&queue_.IdleEvent, IO_NO_INCREMENT, FALSE);
    std::thread waiter([&] {
        QueueWaitCurrent(&queue_);
        waited = true;
    });
    while (KeReadStateEvent(&queue_.IdleEvent) != 0)
        std::this_thread::yield();
    EXPECT_FALSE(waited);
    // The waiter may not have read CurrentIrp yet. It then finds either no request or an event set
    // after its clear, and returns in both cases.
    Complete(queue_, a.irp);
    waiter.join();
    EXPECT_TRUE(waited);
}

} // namespace
