#pragma once

// The system parameters the camera pages read: the icon-title font as a
// LOGFONT, from the application's font (Qt's, as the window system sets
// it), and the screen's logical pixels an inch. Needs a Qt GUI application
// in the process, as the pages that ask do.

#include "platform/win32/gdi.h"
#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
    LONG lfHeight; // negative: the characters' height in pixels; positive: the cells'
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight; // 400 normal, 700 bold
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE]; // ANSI, terminated
};
static_assert(sizeof(LOGFONTA) == 60);

constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// SPI_GETICONTITLELOGFONT into a LOGFONTA (param its size, or 0). FALSE with
// ERROR_INVALID_PARAMETER for another action, a null or too small output,
// or when the process has no window system.
BOOL SystemParametersInfoA(UINT action, UINT param, LPVOID out, UINT winIni);

// LOGPIXELSX and LOGPIXELSY: the screen's logical dots an inch (96 without
// a screen); every context of this layer is like the screen. 0 for other
// indexes.
int GetDeviceCaps(HDC context, int index);

// number * numerator / denominator through 64 bits, rounded half away from
// zero; -1 when the denominator is 0 or the result leaves 32 bits.
int MulDiv(int number, int numerator, int denominator);

} // namespace win32

#pragma GCC visibility pop
