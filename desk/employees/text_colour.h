#pragma once

#include "platform/forms/text_box.h"

#include <QColor>
#include <QPalette>

namespace desk {

// The clock boxes show a running clock in red and a stored time in black.
inline const QColor ClockColour(255, 0, 0);
inline const QColor StoredColour(0, 0, 0);

inline void SetTextColour(forms::TextBox &box, const QColor &colour)
{
    QPalette palette = box.widget()->palette();
    palette.setColor(QPalette::Text, colour);
    box.widget()->setPalette(palette);
}

inline QColor TextColour(const forms::TextBox &box) { return box.widget()->palette().color(QPalette::Text); }

} // namespace desk
