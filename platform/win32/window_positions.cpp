/*
 * Maps window handles to callbacks that report a client origin, and adds the reported origin to a
 * caller's point.
 */
#include "platform/win32/window_positions.h"

#include <map>
#include <mutex>

#include "platform/win32/last_error.h"

namespace win32 {
namespace {

std::mutex mutex;

std::map<HWND, ClientOrigin> &Origins()
{
    static std::map<HWND, ClientOrigin> table;
    return table;
}

} // namespace

void SetClientOrigin(HWND window, ClientOrigin origin)
{
    const std::lock_guard lock(mutex);
    if (origin)
        Origins()[window] = std::move(origin);
    else
        Origins().erase(window);
}

BOOL ClientToScreen(HWND window, POINT *point)
{
    if (point == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // The copy stays callable even if the window is removed before it is asked.
    ClientOrigin origin;
    {
        const std::lock_guard lock(mutex);
        const auto found = Origins().find(window);
        if (found != Origins().end())
            origin = found->second;
    }
    if (!origin)
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // Asked outside the lock: the window system may take its own.
    const POINT at = origin();
    // An origin of (100, 50) takes the client point (3, 4) to (103, 54).
    point->x += at.x;
    point->y += at.y;
    return TRUE;
}

} // namespace win32
