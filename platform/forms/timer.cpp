/*
 * Turns the interval and the enabled state into a running or stopped clock; both setters end in
 * Restart.
 */
#include "platform/forms/timer.h"

#include "platform/forms/property_check.h"
#include "platform/forms/window.h"

namespace forms {

Timer::Timer(ControlParent parent, const QString &name)
    : window_(parent.window), name_(name), clock_([this] {
          // The clock runs on while the window is not loaded; its ticks are dropped, so loading
          // does not shift their rhythm.
          if (window_.IsLoaded())
              Fire(Elapsed);
      })
{
}

void Timer::SetInterval(int milliseconds)
{
    if (milliseconds < 0)
        RaiseInvalidPropertyValue();
    interval_ = milliseconds;
    Restart();
}

void Timer::SetEnabled(bool enabled)
{
    // Enabling a timer that is already enabled must not restart its count.
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

void Timer::Restart()
{
    if (enabled_ && interval_ > 0)
        clock_.Start(std::chrono::milliseconds(interval_));
    else
        clock_.Stop();
}

} // namespace forms
