#include "platform/kernel/executive.h"

#include <thread>

#include "platform/kernel/machine.h"
#include "platform/kernel/rtl.h"

namespace kernel {

const char *workQueueName(WORK_QUEUE_TYPE queue)
{
    switch (queue) {
    case CriticalWorkQueue: return "critical work item";
    case DelayedWorkQueue: return "delayed work item";
    case HyperCriticalWorkQueue: break;
    }
    return "hypercritical work item";
}

} // namespace kernel

PLIST_ENTRY ExInterlockedInsertHeadList(PLIST_ENTRY head, PLIST_ENTRY entry, PKSPIN_LOCK lock)
{
    KIRQL old;
    KeAcquireSpinLock(lock, &old);
    PLIST_ENTRY first = IsListEmpty(head) ? nullptr : head->Flink;
    InsertHeadList(head, entry);
    KeReleaseSpinLock(lock, old);
    return first;
}

PLIST_ENTRY ExInterlockedInsertTailList(PLIST_ENTRY head, PLIST_ENTRY entry, PKSPIN_LOCK lock)
{
    KIRQL old;
    KeAcquireSpinLock(lock, &old);
    PLIST_ENTRY last = IsListEmpty(head) ? nullptr : head->Blink;
    InsertTailList(head, entry);
    KeReleaseSpinLock(lock, old);
    return last;
}

PLIST_ENTRY ExInterlockedRemoveHeadList(PLIST_ENTRY head, PKSPIN_LOCK lock)
{
    KIRQL old;
    KeAcquireSpinLock(lock, &old);
    PLIST_ENTRY entry = IsListEmpty(head) ? nullptr : RemoveHeadList(head);
    KeReleaseSpinLock(lock, old);
    return entry;
}

void ExQueueWorkItem(PWORK_QUEUE_ITEM item, WORK_QUEUE_TYPE queue)
{
    kernel::Machine::current().scheduler().post(kernel::workQueueName(queue), PASSIVE_LEVEL,
                                                [item] { item->WorkerRoutine(item->Parameter); });
}

LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER frequency)
{
    if (frequency != nullptr)
        frequency->QuadPart = 10'000'000;
    LARGE_INTEGER counter;
    counter.QuadPart = static_cast<LONGLONG>(KeQueryInterruptTime());
    return counter;
}

void KeStallExecutionProcessor(ULONG) { std::this_thread::yield(); }
