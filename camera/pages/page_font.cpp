/*
 * Reads the system's icon-title font and manages the font a page makes from it, from creation
 * through use on captions to deletion.
 */
#include "camera/pages/page_font.h"

#include <cstring>

#include "platform/dialogs/dialog_model.h"

namespace pages {

int GetIconTitleFont(char *faceName, int *pointSize, win32::LOGFONTA *logFont)
{
    win32::LOGFONTA read{};
    if (!win32::SystemParametersInfoA(win32::SPI_GETICONTITLELOGFONT, sizeof read, &read, 0))
        read = {};
    if (pointSize) {
        // At 96 pixels an inch a height of -13 gives 13 * 72 / 96 = 9.75, which MulDiv rounds to
        // 10 points.
        HDC screen = win32::CreateCompatibleDC(nullptr);
        *pointSize = -win32::MulDiv(read.lfHeight, 72, win32::GetDeviceCaps(screen, win32::LOGPIXELSY));
        win32::DeleteDC(screen);
    }
    if (faceName)
        std::memcpy(faceName, read.lfFaceName, sizeof read.lfFaceName);
    if (!logFont)
        return 0;
    *logFont = read;
    return 1;
}

void PageFont::Make()
{
    Delete();
    win32::LOGFONTA logFont;
    GetIconTitleFont(nullptr, nullptr, &logFont);
    // An empty name with a zero height is what a failed read leaves.
    if (logFont.lfFaceName[0] != '\0' || logFont.lfHeight != 0)
        font_ = win32::CreateFontIndirectA(&logFont);
}

void PageFont::Delete()
{
    if (font_)
        win32::DeleteObject(font_);
    // Cleared so that a second Delete does nothing.
    font_ = nullptr;
}

void PageFont::SetText(dialogs::DialogModel &page, int id, const QString &text) const
{
    page.SetText(id, text);
    if (font_)
        page.SetFont(id, win32::QtFontOf(font_));
}

} // namespace pages
