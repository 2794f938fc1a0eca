/*
 * Keeps the virtual time, the queued timers and the listeners, and moves them on in steps. In each
 * step Advance takes the earliest timer due by the target under the dispatcher lock, signals it
 * and wakes the waiters, then lets go of the lock to queue the timer's DPC and call the listeners.
 * The step that finds no timer due sets the time to the target and is the last.
 */
#include "platform/kernel/clock.h"

#include <algorithm>
#include <optional>

#include "platform/kernel/dispatcher.h"

namespace kernel {

LONGLONG Clock::Now() const { return now_.load(); }

size_t Clock::AddListener(Listener listener)
{
    const std::lock_guard lock(DispatcherLock());
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void Clock::RemoveListener(size_t number)
{
    const std::lock_guard lock(DispatcherLock());
    std::erase_if(listeners_, [number](const auto &entry) { return entry.first == number; });
}

void Clock::InsertTimer(PKTIMER timer)
{
    // The list is not searched first: a timer that is already queued has to be removed before it
    // is inserted again, or it would stand in the list twice.
    timer->Inserted = 1;
    timers_.push_back(timer);
}

bool Clock::RemoveTimer(PKTIMER timer)
{
    const auto it = std::find(timers_.begin(), timers_.end(), timer);
    if (it == timers_.end())
        return false;
    timers_.erase(it);
    timer->Inserted = 0;
    return true;
}

void Clock::Advance(Duration by)
{
    // Nanoseconds become 100-nanosecond units and the remainder is dropped: 1,050 ns moves the
    // clock 10 units.
    const LONGLONG target = Now() + by.count() / 100;
    for (;;) {
        std::vector<PKDPC> calls;
        std::vector<std::pair<size_t, Listener>> listeners;
        bool more = false;
        {
            const std::lock_guard lock(DispatcherLock());
            const auto due = std::min_element(timers_.begin(), timers_.end(),
                                              [](PKTIMER a, PKTIMER b) { return a->DueTime < b->DueTime; });
            if (due != timers_.end() && (*due)->DueTime <= target) {
                PKTIMER timer = *due;
                // A timer whose due time has already passed fires without turning the clock back.
                now_ = std::max(Now(), timer->DueTime);
                timers_.erase(due);
                timer->Inserted = 0;
                timer->Header.SignalState = 1;
                if (timer->Period > 0) {
                    // The period is in milliseconds, so 5 adds 50,000 units. Counting from the old
                    // due time keeps the timer from drifting, and a long advance fires it once for
                    // each period passed.
                    timer->DueTime += static_cast<LONGLONG>(timer->Period) * 10000;
                    InsertTimer(timer);
                }
                if (timer->Dpc != nullptr)
                    calls.push_back(timer->Dpc);
                more = true;
            } else {
                now_ = target;
            }
            // The calls below work on a copy made under the lock, so a listener may itself add or
            // remove listeners, which takes this same lock.
            listeners = listeners_;
            DispatcherChanged().notify_all();
        }
        for (PKDPC dpc : calls)
            KeInsertQueueDpc(dpc, nullptr, nullptr);
        for (const auto &[number, listener] : listeners)
            listener(Now());
        if (!more)
            return;
    }
}

} // namespace kernel
