#pragma once

#include <QDate>
#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace core {

// The desk's one source of "now": every today and now goes through here so
// that tests can fix the time.
QDateTime Now();
QDate Today();

// Replaces the clock; an empty function goes back to the real one.
void SetClock(std::function<QDateTime()> clock);

// Calls a function every interval of the desk's clock, from the thread that
// started it (the user-interface thread). While no testing::FixedClock is in
// force it runs on real time through the thread's event loop; while one is,
// it runs only when that clock is advanced, at the moments it falls due, so
// that tests of timed windows are instant and deterministic. Installing or
// removing a FixedClock restarts the running timers on the new time base.
// Not copyable; a timer stops when destroyed.
class ClockTimer {
public:
    explicit ClockTimer(std::function<void()> callback);
    ~ClockTimer();
    ClockTimer(const ClockTimer &) = delete;
    ClockTimer &operator=(const ClockTimer &) = delete;

    // Starts, or starts again, with the first call one interval from now.
    // An interval of zero or less stops the timer.
    void Start(std::chrono::milliseconds interval);
    void Stop();
    bool IsActive() const { return active_; }

private:
    friend struct ClockTimers;
    void RunOnRealTime();

    std::function<void()> callback_;
    std::chrono::milliseconds interval_{0};
    std::unique_ptr<QTimer> realTimer_;
    qint64 due_ = 0; // on the test time base, in ms
    bool active_ = false;
};

namespace testing {

// Fixes Now() at a time for the life of the object, then restores the clock
// that was in place before. Not copyable; nest them in scope order.
class FixedClock {
public:
    explicit FixedClock(const QDateTime &at);
    ~FixedClock();
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    // Moves the fixed time, e.g. to the next day; runs no timer.
    void SetNow(const QDateTime &at);

    // Lets time pass: moves Now() forward by `by` and, in order of their
    // moments, runs every ClockTimer call that falls due on the way, with
    // Now() at that moment. A 1000 ms timer runs five times in Advance(5s).
    // Advance the clock in force, the innermost one.
    void Advance(std::chrono::milliseconds by);

private:
    std::function<QDateTime()> previous_;
    QDateTime at_;
};

} // namespace testing

} // namespace core
