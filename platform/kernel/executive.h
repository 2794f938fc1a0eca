#pragma once

// The executive's smaller services: lists guarded by a spin lock, work
// queue items that carry their own routine, the performance counter and the
// processor stall, all on the machine's clock and scheduler.

#include "platform/kernel/devices.h"
#include "platform/kernel/sync.h"

#pragma GCC visibility push(default)

// Each takes the lock at dispatch level for the one operation; the removal
// answers none on an empty list.
PLIST_ENTRY ExInterlockedInsertHeadList(PLIST_ENTRY head, PLIST_ENTRY entry, PKSPIN_LOCK lock);
PLIST_ENTRY ExInterlockedInsertTailList(PLIST_ENTRY head, PLIST_ENTRY entry, PKSPIN_LOCK lock);
PLIST_ENTRY ExInterlockedRemoveHeadList(PLIST_ENTRY head, PKSPIN_LOCK lock);

using PWORKER_THREAD_ROUTINE = void (*)(PVOID parameter);

struct WORK_QUEUE_ITEM {
    LIST_ENTRY List;
    PWORKER_THREAD_ROUTINE WorkerRoutine;
    PVOID Parameter;
};
using PWORK_QUEUE_ITEM = WORK_QUEUE_ITEM *;

inline void ExInitializeWorkItem(PWORK_QUEUE_ITEM item, PWORKER_THREAD_ROUTINE routine, PVOID parameter)
{
    item->List.Flink = nullptr;
    item->WorkerRoutine = routine;
    item->Parameter = parameter;
}

// The routine runs at passive level on the scheduler, as a task named for
// its queue ("critical work item", "delayed work item"); the caller keeps
// the item until it has run.
void ExQueueWorkItem(PWORK_QUEUE_ITEM item, WORK_QUEUE_TYPE queue);

// The counter runs at 10 MHz on the machine's clock.
LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER frequency);
// Busy waits do not move the virtual clock: the stall only yields.
void KeStallExecutionProcessor(ULONG microseconds);

namespace kernel {

// The scheduler task name of a queue's items.
const char *WorkQueueName(WORK_QUEUE_TYPE queue);

} // namespace kernel

#pragma GCC visibility pop
