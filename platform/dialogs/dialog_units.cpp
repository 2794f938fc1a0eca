/*
 * Turns dialog units into pixels: BaseUnitsOf measures a font, and ToPixels scales horizontal
 * values by x/4 and vertical ones by y/8. DialogFont picks the font to measure from a template.
 */
#include "platform/dialogs/dialog_units.h"

#include "platform/dialogs/dialog_template.h"
#include "platform/forms/font.h"

#include <QFontMetrics>

namespace dialogs {
namespace {

int Scale(int units, int base, int divisor)
{
    const long long n = (long long)units * base;
    // Halves round away from zero on both sides: 7 units at base 6 over 4 give 11, and -7 give
    // -11.
    return int(n >= 0 ? (n + divisor / 2) / divisor : -((-n + divisor / 2) / divisor));
}

} // namespace

BaseUnits BaseUnitsOf(const QFont &font)
{
    const QFontMetrics metrics(font);
    // The average width over the letters, rounded, as the platform takes it.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int width = metrics.horizontalAdvance(letters);
    // Dividing the width of 52 letters by 26 gives twice the average, so adding 1 before halving
    // rounds: 290 gives 6.
    return BaseUnits{(width / 26 + 1) / 2, metrics.height()};
}

QRect ToPixels(const QRect &du, BaseUnits base)
{
    return QRect(Scale(du.x(), base.x, 4), Scale(du.y(), base.y, 8), Scale(du.width(), base.x, 4),
                 Scale(du.height(), base.y, 8));
}

QSize ToPixels(const QSize &du, BaseUnits base)
{
    return QSize(Scale(du.width(), base.x, 4), Scale(du.height(), base.y, 8));
}

QFont DialogFont(const DialogTemplate &dialogTemplate)
{
    QFont font = forms::DefaultFont();
    // 8 points give 804 / 72, so 11 pixels.
    font.setPixelSize((dialogTemplate.fontPoints * 96 + 36) / 72);
    return font;
}

} // namespace dialogs
