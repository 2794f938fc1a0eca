#include "clock.h"

#include <mutex>

namespace core {

namespace {

std::mutex clockMutex;
std::function<QDateTime()> currentClock;

std::function<QDateTime()> exchangeClock(std::function<QDateTime()> clock)
{
    const std::lock_guard lock(clockMutex);
    std::swap(currentClock, clock);
    return clock;
}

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

void SetClock(std::function<QDateTime()> clock) { exchangeClock(std::move(clock)); }

namespace testing {

FixedClock::FixedClock(const QDateTime &at)
    : at_(at)
{
    previous_ = exchangeClock([this] { return at_; });
}

FixedClock::~FixedClock() { exchangeClock(std::move(previous_)); }

void FixedClock::set(const QDateTime &at) { at_ = at; }

} // namespace testing

} // namespace core
