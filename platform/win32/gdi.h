#pragma once

// The drawing calls the camera libraries make: bitmaps of 32-bit pixels,
// device contexts over a bitmap (a memory context, or a window's surface
// that a host provides as one), mapping modes with their window and
// viewport origins, and the source-copy block transfer. Logical units follow
// the mapping mode at 96 pixels an inch, y growing downwards only in
// MM_TEXT, as on the platform. Contexts and bitmaps belong to one thread.

#include "platform/win32/types.h"

#pragma GCC visibility push(default)

using HDC = struct HDC__ *;
using HGDIOBJ = struct HGDIOBJ__ *;
using HBITMAP = HGDIOBJ;

struct POINT {
    LONG x;
    LONG y;
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

namespace win32 {

constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr DWORD SRCCOPY = 0x00CC0020;

// A bitmap of width x height pixels, 0x00RRGGBB each, rows top down; the
// bits given are copied (none: black). Null for a size of 0 or below.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits);
// Width, height and the pixels' address into a BITMAP; the bytes written.
int GetObjectA(HGDIOBJ object, int bytes, LPVOID out);
// A bitmap selected into a context cannot be deleted.
BOOL DeleteObject(HGDIOBJ object);

// A memory context like the one given (none: like the screen), with a 1 x 1
// bitmap selected until another is.
HDC CreateCompatibleDC(HDC like);
BOOL DeleteDC(HDC context);
// The bitmap selected before; null for an object that is not a bitmap.
HGDIOBJ SelectObject(HDC context, HGDIOBJ object);

int GetMapMode(HDC context);
// The mode before; 0 for a mode this layer does not know.
int SetMapMode(HDC context, int mode);
BOOL SetWindowOrgEx(HDC context, int x, int y, POINT *before);
BOOL SetViewportOrgEx(HDC context, int x, int y, POINT *before);
BOOL DPtoLP(HDC context, POINT *points, int count);
BOOL LPtoDP(HDC context, POINT *points, int count);

// Copies width x height logical units of the source at (sx, sy) to the
// target at (x, y), clipped to both bitmaps. Only SRCCOPY.
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD operation);

constexpr DWORD CLR_INVALID = 0xFFFFFFFF;
// The pixel at a logical point of the bitmap selected into the context, as
// 0x00BBGGRR; CLR_INVALID outside it.
DWORD GetPixel(HDC context, int x, int y);

} // namespace win32

#pragma GCC visibility pop
