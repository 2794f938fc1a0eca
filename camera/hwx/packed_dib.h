#pragma once

// The packed bitmaps the still travels in. The camera's helper routines
// (CreatePackedDib, ResizeDib) are not on this branch yet: this is the part
// of them the plug-in needs, 24-bit pictures only, to give way to them.

#include "win32/types.h"

namespace hwx {

// Info header, no colour table, zero-filled rows padded to 4 bytes; null
// when memory is short. Movable, returned unlocked.
HGLOBAL CreatePackedDib(int width, int height, WORD bitCount, LONG xPelsPerMeter, LONG yPelsPerMeter);

// Bilinear resampling of a 24-bit picture to a new size, the last row and
// column taking their own pixel; null when the new block cannot be made or
// the source is not a 24-bit picture.
HGLOBAL ResizeDib(HGLOBAL source, int width, int height);

// The first pixel byte of a locked packed DIB.
BYTE *GetDibBits(void *dib);

} // namespace hwx
