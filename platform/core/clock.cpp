#include "platform/core/clock.h"

#include <QTimer>
#include <algorithm>
#include <mutex>
#include <vector>

namespace core {

namespace {

std::mutex clockMutex;
std::function<QDateTime()> currentClock;

std::function<QDateTime()> ExchangeClock(std::function<QDateTime()> clock)
{
    const std::lock_guard lock(clockMutex);
    std::swap(currentClock, clock);
    return clock;
}

} // namespace

// The running timers and the test time base. Timers belong to the
// user-interface thread, as do the fixed clocks that drive them.
struct ClockTimers {
    std::vector<ClockTimer *> active; // in start order, which breaks ties
    int fixedClocks = 0;
    qint64 testElapsed = 0; // ms the fixed clocks have advanced, never reset

    bool OnTestTime() const { return fixedClocks > 0; }

    void begin(ClockTimer &timer)
    {
        std::erase(active, &timer);
        active.push_back(&timer);
        timer.active_ = true;
        Arm(timer);
    }

    void end(ClockTimer &timer)
    {
        std::erase(active, &timer);
        timer.active_ = false;
        if (timer.realTimer_)
            timer.realTimer_->stop();
    }

    void Arm(ClockTimer &timer)
    {
        if (OnTestTime()) {
            if (timer.realTimer_)
                timer.realTimer_->stop();
            timer.due_ = testElapsed + timer.interval_.count();
            return;
        }
        if (!timer.realTimer_) {
            timer.realTimer_ = std::make_unique<QTimer>();
            QObject::connect(timer.realTimer_.get(), &QTimer::timeout, [&timer] { timer.RunOnRealTime(); });
        }
        timer.realTimer_->start(timer.interval_);
    }

    void RearmAll()
    {
        for (ClockTimer *timer : active)
            Arm(*timer);
    }

    // Moves the test time base and `at` forward by `by` ms, running each
    // call that falls due on the way with `at` at its moment.
    void AdvanceTime(QDateTime &at, qint64 by)
    {
        const qint64 end = testElapsed + std::max<qint64>(by, 0);
        while (ClockTimer *next = NextDue(end)) {
            at = at.addMSecs(next->due_ - testElapsed);
            testElapsed = next->due_;
            next->due_ += next->interval_.count();
            // A copy: the callback may stop or destroy its timer.
            const auto callback = next->callback_;
            callback();
        }
        at = at.addMSecs(end - testElapsed);
        testElapsed = end;
    }

    // The running timer that falls due first, no later than `end`.
    ClockTimer *NextDue(qint64 end) const
    {
        ClockTimer *next = nullptr;
        for (ClockTimer *timer : active)
            if (timer->due_ <= end && (!next || timer->due_ < next->due_))
                next = timer;
        return next;
    }
};

namespace {

// Never destroyed: a timer of a window that lives until the program's exit
// may stop after every other static object is gone.
ClockTimers &timers = *new ClockTimers;

} // namespace

QDateTime Now()
{
    std::function<QDateTime()> clock;
    {
        const std::lock_guard lock(clockMutex);
        clock = currentClock;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

QDate Today() { return Now().date(); }

void SetClock(std::function<QDateTime()> clock) { ExchangeClock(std::move(clock)); }

ClockTimer::ClockTimer(std::function<void()> callback) : callback_(std::move(callback)) {}

ClockTimer::~ClockTimer() { timers.end(*this); }

void ClockTimer::Start(std::chrono::milliseconds interval)
{
    if (interval.count() <= 0) {
        Stop();
        return;
    }
    interval_ = interval;
    timers.begin(*this);
}

void ClockTimer::Stop() { timers.end(*this); }

void ClockTimer::RunOnRealTime()
{
    // A copy: the callback may destroy this timer.
    const auto callback = callback_;
    callback();
}

namespace testing {

FixedClock::FixedClock(const QDateTime &at) : at_(at)
{
    previous_ = ExchangeClock([this] { return at_; });
    if (++timers.fixedClocks == 1)
        timers.RearmAll();
}

FixedClock::~FixedClock()
{
    ExchangeClock(std::move(previous_));
    if (--timers.fixedClocks == 0)
        timers.RearmAll();
}

void FixedClock::SetNow(const QDateTime &at) { at_ = at; }

void FixedClock::Advance(std::chrono::milliseconds by) { timers.AdvanceTime(at_, by.count()); }

} // namespace testing

} // namespace core
