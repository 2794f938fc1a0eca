#pragma once

#include "platform/core/clock.h"
#include "platform/forms/control.h"

namespace forms {

// A window's timer: fires Elapsed every Interval milliseconds while it is
// Enabled, Interval is above 0 and its window is loaded. It runs on the
// desk's clock (core::ClockTimer): real time in the program, the test's
// fixed clock in tests (core::testing::FixedClock::Advance fires it).
// Setting Interval, or enabling it, starts the count afresh. It has no
// widget and is not one of the window's Controls(). (Elapsed is the timer
// event; a member cannot share the class's name.)
class Timer {
public:
    Timer(ControlParent parent, const QString &name);
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    const QString &Name() const { return name_; }
    // Milliseconds; 0 (the start) stops it. Raises core::RuntimeError 380
    // below 0.
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    // True at the start.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    std::function<void()> Elapsed;

private:
    void Restart();

    Window &window_;
    QString name_;
    core::ClockTimer clock_;
    int interval_ = 0;
    bool enabled_ = true;
};

} // namespace forms
