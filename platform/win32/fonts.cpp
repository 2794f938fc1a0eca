/*
 * Makes Qt fonts from LOGFONT records and hands them out as handles. A locked set of live handles
 * lets lookups and deletes refuse a handle that is unknown or already deleted.
 */
#include "platform/win32/fonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/core/codepage.h"

struct HFONT__ {
    QFont font;
};

namespace win32 {

namespace {

struct Fonts {
    std::mutex lock;
    std::set<HFONT> live;
};

Fonts &fonts()
{
    static Fonts f;
    return f;
}

} // namespace

HFONT CreateFontIndirectA(const LOGFONTA *logFont)
{
    if (logFont == nullptr)
        return nullptr;
    // The face name may fill its array with no terminator, so the length is bounded by
    // LF_FACESIZE.
    QFont font(core::FromAnsi(QByteArray(logFont->lfFaceName, int(strnlen(logFont->lfFaceName, LF_FACESIZE)))));
    // The sign is dropped: heights of -12 and 12 both give 12 pixels.
    if (logFont->lfHeight != 0)
        font.setPixelSize(std::abs(int(logFont->lfHeight)));
    if (logFont->lfWeight > 0)
        font.setWeight(QFont::Weight(std::clamp(int(logFont->lfWeight), 1, 1000)));
    font.setItalic(logFont->lfItalic != 0);
    font.setUnderline(logFont->lfUnderline != 0);
    font.setStrikeOut(logFont->lfStrikeOut != 0);
    auto *made = new HFONT__{font};
    Fonts &f = fonts();
    const std::lock_guard guard(f.lock);
    f.live.insert(made);
    return made;
}

BOOL DeleteObject(HFONT font)
{
    Fonts &f = fonts();
    const std::lock_guard guard(f.lock);
    // Erasing from the set decides who deletes, so a second call finds nothing and returns FALSE.
    if (font == nullptr || f.live.erase(font) == 0)
        return FALSE;
    delete font;
    return TRUE;
}

QFont QtFontOf(HFONT font)
{
    Fonts &f = fonts();
    const std::lock_guard guard(f.lock);
    return font != nullptr && f.live.count(font) != 0 ? font->font : QFont();
}

size_t FontLedger::LiveFonts()
{
    Fonts &f = fonts();
    const std::lock_guard guard(f.lock);
    return f.live.size();
}

} // namespace win32
