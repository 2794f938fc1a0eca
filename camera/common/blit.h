#pragma once

// Drawing a device-dependent bitmap into a device context.

#include "platform/win32/gdi.h"

namespace rvcam::common {

// Draws the whole bitmap with its top-left corner at the logical point (x, y)
// of the context, through a memory context in the context's mapping mode.
// 1, or 0 when either handle is null.
int BlitBitmap(HDC context, HBITMAP bitmap, int x, int y);

} // namespace rvcam::common
