#pragma once

#include <QString>

#include "platform/win32/fonts.h"

namespace dialogs {
class DialogModel;
}

// The font of the pages that localise their captions: the icon-title font
// of the system, so that translated captions show in the system's own font.
namespace pages {

// Each output is optional: the face name (a buffer of LF_FACESIZE bytes),
// the size in points (minus the height scaled from the screen's pixels an
// inch) and the whole LOGFONT. Returns 1 when logFont was given, else 0,
// whether or not the font could be read; one that cannot be read gives
// zeros and an empty name.
int GetIconTitleFont(char *faceName, int *pointSize, win32::LOGFONTA *logFont);

// A page's font: made from the icon-title font, kept for the page's life
// and sent to each control whose caption the page sets; deleted with the
// page (or earlier, by Delete). Without a readable icon-title font there is
// none, and the controls keep the dialog's font.
class PageFont {
public:
    PageFont() = default;
    ~PageFont() { Delete(); }
    PageFont(const PageFont &) = delete;
    PageFont &operator=(const PageFont &) = delete;

    // A new font; the one made before is deleted.
    void Make();
    void Delete();
    HFONT Handle() const { return font_; }

    // Sets the control's caption and sends it the font, with redraw.
    void SetText(dialogs::DialogModel &page, int id, const QString &text) const;

private:
    HFONT font_ = nullptr;
};

} // namespace pages
