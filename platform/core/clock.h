#pragma once

#include <QDate>
#include <QDateTime>
#include <functional>

namespace core {

// The desk's one source of "now": every today and now goes through here so
// that tests can fix the time.
QDateTime Now();
QDate Today();

// Replaces the clock; an empty function goes back to the real one.
void SetClock(std::function<QDateTime()> clock);

namespace testing {

// Fixes Now() at a time for the life of the object, then restores the clock
// that was in place before. Not copyable; nest them in scope order.
class FixedClock {
public:
    explicit FixedClock(const QDateTime &at);
    ~FixedClock();
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    // Moves the fixed time, e.g. to the next day.
    void set(const QDateTime &at);

private:
    std::function<QDateTime()> previous_;
    QDateTime at_;
};

} // namespace testing

} // namespace core
