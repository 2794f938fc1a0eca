/*
 * Builds small executive services on the machine's scheduler, spin locks and clock. The list
 * routines hand their change to UnderLock, which runs it between taking and releasing the caller's
 * lock, so everyone who uses a list has to pass the same lock. Work items become scheduler tasks
 * that carry their queue's name.
 */
#include "platform/kernel/executive.h"

#include <thread>

#include "platform/kernel/machine.h"
#include "platform/kernel/rtl.h"

namespace kernel {

const char *WorkQueueName(WORK_QUEUE_TYPE queue)
{
    switch (queue) {
    case CriticalWorkQueue: return "critical work item";
    case DelayedWorkQueue: return "delayed work item";
    case HyperCriticalWorkQueue: break;
    }
    return "hypercritical work item";
}

} // namespace kernel

namespace {

// Runs a list change under the list's spin lock and gives what it returns.
template <typename Change>
PLIST_ENTRY UnderLock(PKSPIN_LOCK lock, Change change)
{
    KIRQL old;
    KeAcquireSpinLock(lock, &old);
    PLIST_ENTRY result = change();
    KeReleaseSpinLock(lock, old);
    return result;
}

} // namespace

PLIST_ENTRY ExInterlockedInsertHeadList(PLIST_ENTRY head, PLIST_ENTRY entry, PKSPIN_LOCK lock)
{
    return UnderLock(lock, [&] {
        // Read before the insertion, since afterwards Flink is the new entry. An empty list's head
        // points to itself, so that case is answered with null instead of the head.
        PLIST_ENTRY first = IsListEmpty(head) ? nullptr : head->Flink;
        InsertHeadList(head, entry);
        return first;
    });
}

PLIST_ENTRY ExInterlockedInsertTailList(PLIST_ENTRY head, PLIST_ENTRY entry, PKSPIN_LOCK lock)
{
    return UnderLock(lock, [&] {
        PLIST_ENTRY last = IsListEmpty(head) ? nullptr : head->Blink;
        InsertTailList(head, entry);
        return last;
    });
}

PLIST_ENTRY ExInterlockedRemoveHeadList(PLIST_ENTRY head, PKSPIN_LOCK lock)
{
    return UnderLock(lock, [&] { return IsListEmpty(head) ? nullptr : RemoveHeadList(head); });
}

void ExQueueWorkItem(PWORK_QUEUE_ITEM item, WORK_QUEUE_TYPE queue)
{
    // The task keeps only the pointer and reads the routine and parameter when it runs. Both are
    // read before the call is made, so the routine may free the item.
    kernel::Machine::Current().scheduler().Post(kernel::WorkQueueName(queue), PASSIVE_LEVEL,
                                                [item] { item->WorkerRoutine(item->Parameter); });
}

LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER frequency)
{
    // One count is one 100-nanosecond clock unit, so 25,000 counts are 2.5 ms of virtual time.
    if (frequency != nullptr)
        frequency->QuadPart = 10'000'000;
    LARGE_INTEGER counter;
    counter.QuadPart = static_cast<LONGLONG>(KeQueryInterruptTime());
    return counter;
}

void KeStallExecutionProcessor(ULONG) { std::this_thread::yield(); }
