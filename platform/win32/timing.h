#pragma once

// The tick count and Sleep. While an emulated machine exists they run on its
// clock (virtual in tests, so that the camera code's seconds-long waits and
// polls take no real time); without one, on real time.

#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

// Milliseconds since the machine (or the process) started, wrapping at 2^32
// as the platform's count does.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

// How Sleep passes time on a virtual clock: by waiting until something else
// (a test, a ticker) has advanced the clock far enough, or by advancing it
// itself, for code under test that runs on the test's only thread.
enum class SleepMode { WaitForClock, AdvanceClock };
void SetSleepMode(SleepMode mode);
SleepMode CurrentSleepMode();

} // namespace win32

#pragma GCC visibility pop
