/*
 * Keeps the timers in one list in the order they were first set, and measures each from its start
 * tick. A dispatch picks the due ones and starts their next periods under the lock, then calls
 * copies of them once it is released. One tick serves the whole round, as the due test, the new
 * start and the argument to the procedures.
 */
#include "platform/win32/window_timers.h"

#include <mutex>
#include <vector>

#include "platform/win32/timing.h"

namespace win32 {
namespace {

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC procedure;
    DWORD start;
};

std::mutex lock;
std::vector<Timer> timers;

// The unsigned difference stays right when the count wraps: from 0xFFFFFF00 to 0x100 is 512 ms.
bool Due(const Timer &timer, DWORD now) { return static_cast<DWORD>(now - timer.start) >= timer.elapse; }

} // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    if (!procedure)
        return 0;
    std::lock_guard guard(lock);
    for (Timer &timer : timers) {
        if (timer.window == window && timer.id == id) {
            // Replaced in place, so a restarted timer keeps its turn in the dispatch order.
            timer = {window, id, elapse, procedure, GetTickCount()};
            return id;
        }
    }
    timers.push_back({window, id, elapse, procedure, GetTickCount()});
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    std::lock_guard guard(lock);
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->window == window && it->id == id) {
            timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

int DispatchDueTimers()
{
    const DWORD now = GetTickCount();
    std::vector<Timer> toCall;
    {
        std::lock_guard guard(lock);
        for (Timer &timer : timers) {
            if (Due(timer, now)) {
                toCall.push_back(timer);
                // Counted from now, not from the missed due time, so late periods fold into one
                // call.
                timer.start = now;
            }
        }
    }
    // Called without the lock: a procedure kills its own timer or sets others.
    for (const Timer &timer : toCall)
        timer.procedure(timer.window, WM_TIMER, timer.id, now);
    return static_cast<int>(toCall.size());
}

long NextTimerDue()
{
    const DWORD now = GetTickCount();
    std::lock_guard guard(lock);
    long next = -1;
    for (const Timer &timer : timers) {
        const DWORD passed = now - timer.start;
        // Compared first, as the unsigned subtraction would wrap for an overdue timer.
        const long left = passed >= timer.elapse ? 0 : static_cast<long>(timer.elapse - passed);
        if (next < 0 || left < next)
            next = left;
    }
    return next;
}

} // namespace win32
