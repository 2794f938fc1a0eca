#pragma once

// Fonts made from a LOGFONT, as the pages keep one for their controls: a
// handle the maker deletes, and the Qt font it stands for, which the dialog
// views show. Fonts are counted, for tests that check none is left.

#include <QFont>

#include "platform/win32/system_parameters.h"

#pragma GCC visibility push(default)

using HFONT = struct HFONT__ *;

namespace win32 {

// Null for a null LOGFONT.
HFONT CreateFontIndirectA(const LOGFONTA *logFont);
// FALSE for a null or unknown font.
BOOL DeleteObject(HFONT font);
// The font as Qt draws it: the face, the pixel height (a LOGFONT's height
// of 0 keeps Qt's default size), weight, italic, underline and strike-out.
// Qt's default font for a null or unknown handle.
QFont QtFontOf(HFONT font);

class FontLedger {
public:
    static size_t LiveFonts();
};

} // namespace win32

#pragma GCC visibility pop
