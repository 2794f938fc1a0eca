#pragma once

// Where a window's client area lies on the screen. The windows the camera
// libraries name are made by a window system of our own (a Qt widget
// behind a handle); that system registers each window's client origin here
// while the window lives, so that a library that only holds the handle can
// turn its client coordinates into screen coordinates.

#include <functional>

#include "platform/win32/gdi.h"
#include "platform/win32/last_error.h"
#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

// The screen position of the window's client origin, asked at each use so
// that a moved window answers where it is now.
using ClientOrigin = std::function<POINT()>;

// An empty origin removes the window.
void SetClientOrigin(HWND window, ClientOrigin origin);

// The point moves by the window's client origin: TRUE; FALSE with
// ERROR_INVALID_WINDOW_HANDLE (the point unchanged) for a window that is
// not registered, ERROR_INVALID_PARAMETER for no point.
BOOL ClientToScreen(HWND window, POINT *point);

} // namespace win32

#pragma GCC visibility pop
