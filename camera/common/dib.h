#pragma once

// Packed device-independent bitmaps in movable global memory: an info
// header (or, when the first 32-bit word is not 40, an old-style core
// header), the colour table, then the pixel rows, each padded to 4 bytes.
// Pictures cross the camera libraries as the handle of such a block.
//
// The readers taking a pointer trust the header they are given, as their
// callers hand them blocks they made; DibFitsBlock checks a block from
// elsewhere first.

#include "platform/win32/bitmaps.h"
#include "platform/win32/global_memory.h"

namespace rvcam::common {

LONG GetDibWidth(const void *dib);
LONG GetDibHeight(const void *dib);
// The colours-used value when it is not 0, else 2, 16 or 256 for 1, 4 or 8
// bits per pixel, else 0.
WORD GetDibColorCount(const void *dib);
// The colour table's bytes: 4 a colour after an info header, 3 after a
// core header.
DWORD GetDibPaletteSize(const void *dib);
BYTE *GetDibBits(void *dib);
const BYTE *GetDibBits(const void *dib);

// ((width x bit count + 31) / 32) x 4; 0 when out of range.
DWORD DibRowSize(LONG width, WORD bitCount);

// True when the header, the colour table and every pixel row lie inside a
// block of that many bytes.
bool DibFitsBlock(const void *dib, SIZE_T size);

// A zero-filled movable block with an info header (planes 1, no
// compression, the image size, the resolutions, colours used and important
// = the colour-table length) and a zeroed colour table, unlocked. The
// table has 2, 16 or 256 entries for 1, 4 or 8 bits, none otherwise. A
// negative height (top-down rows) sizes as its magnitude. Null when memory
// is short or the picture's size is beyond any block.
HGLOBAL CreatePackedDib(LONG width, LONG height, WORD bitCount, LONG xPelsPerMeter, LONG yPelsPerMeter);

// 1 with the picture's width and height; 0 for a null handle or pointer.
int GetDibDimensions(HGLOBAL dib, int *width, int *height);

// A new picture of the new size with the source's bit count and
// resolutions, bilinear from the source with single-precision scale
// factors; where a pixel's right or lower neighbour lies outside the
// source, all four neighbours are the pixel itself. An 8-bit picture's
// values are colour-table indexes, which blend only when the table is the
// grey ramp (entry i = grey level i); other 8-bit pictures take the nearest
// pixel. Null when the result cannot be made, and for a source that is not
// an 8- or 24-bit picture lying inside its block. The source is left as it
// was.
HGLOBAL ResizeDib(HGLOBAL dib, WORD newWidth, WORD newHeight);

} // namespace rvcam::common
