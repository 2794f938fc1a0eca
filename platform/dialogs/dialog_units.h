#pragma once

#include <QFont>
#include <QRect>

namespace dialogs {

struct DialogTemplate;

// Dialog units follow the dialog's font: a horizontal unit is a quarter of
// the font's average character width, a vertical one an eighth of its
// height, so a layout grows with its text.
struct BaseUnits {
    int x = 0;
    int y = 0;
};

BaseUnits BaseUnitsOf(const QFont &font);

// Rounded to the nearest pixel, as the platform's mapping does.
QRect ToPixels(const QRect &dialogUnits, BaseUnits base);
QSize ToPixels(const QSize &dialogUnits, BaseUnits base);

// The font a template names, in the face our windows use for it at the
// template's point size (96 dpi).
QFont DialogFont(const DialogTemplate &dialogTemplate);

} // namespace dialogs
