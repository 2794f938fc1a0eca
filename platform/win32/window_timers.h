#pragma once

// Window timers: a procedure called again and again on the thread that
// drives the timers, every so many milliseconds of the tick count. A timer
// is named by its window and id; setting the same pair again restarts it.
// Nothing runs by itself: the host's message loop (or a test, after moving
// the virtual clock) calls DispatchDueTimers, as the platform dispatches
// timer messages from the owning thread's queue.

#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD tick);

constexpr UINT WM_TIMER = 0x0113;

// The id, or 0 for a null procedure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
// FALSE when no such timer runs.
BOOL KillTimer(HWND window, UINT_PTR id);
// Calls each timer whose time has come once, in the order they were set, and
// starts its next period; the number called. A procedure may set or kill
// timers.
int DispatchDueTimers();
// Milliseconds until the next timer is due (0 when one is due), or -1 when
// none runs: how long a host's loop may wait.
long NextTimerDue();

} // namespace win32

#pragma GCC visibility pop
