#pragma once

// The machine's virtual clock, in 100-nanosecond units from the machine's
// start. It moves only when a test advances it; advancing fires the timers
// that fall due (their calls go to the scheduler) and ends the waits whose
// time-out has passed, in order of due time.

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/kernel/sync.h"

#pragma GCC visibility push(default)

namespace kernel {

class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    // Called after each step of an advance, with the new time.
    using Listener = std::function<void(LONGLONG now)>;

    Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;

    LONGLONG Now() const;
    // Moves the clock on, stopping at each timer's due time on the way.
    void Advance(Duration by);
    // The listener's number, for its removal.
    size_t AddListener(Listener listener);
    void RemoveListener(size_t number);

    // For the timer routines of sync.cpp, under the dispatcher lock.
    void InsertTimer(PKTIMER timer);
    bool RemoveTimer(PKTIMER timer);

private:
    void FireDue();

    std::atomic<LONGLONG> now_{0};
    std::vector<PKTIMER> timers_;
    std::vector<std::pair<size_t, Listener>> listeners_;
    size_t nextListener_ = 1;
};

} // namespace kernel

#pragma GCC visibility pop
