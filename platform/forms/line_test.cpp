/*
 * Checks that a horizontal line keeps a height of one pixel and is painted across its whole width.
 */
#include "platform/forms/line.h"

#include "platform/forms/twips.h"
#include "platform/forms/window.h"

#include <QImage>
#include <gtest/gtest.h>

namespace forms {
namespace {

TEST(LineControl, AHorizontalLineIsDrawnEndToEnd)
{
    Window window(QStringLiteral("frmLines"));
    window.SetClientSize(3000, 1500);
    Line line(window, QStringLiteral("Line1"));
    line.SetEnds(150, 300, 2850, 300);
    EXPECT_EQ(line.Left(), 150);
    EXPECT_EQ(line.Width(), 2700);
    EXPECT_EQ(line.Height(), ToTwips(1));
    const QImage drawn = line.widget()->grab().toImage();
    const QColor background = window.palette().color(QPalette::Window);
    // The widget is one pixel high, so row 0 holds the whole line; both ends and the middle are
    // sampled.
    for (int x : {0, drawn.width() / 2, drawn.width() - 1})
        EXPECT_NE(drawn.pixelColor(x, 0), background) << "pixel " << x;
}

} // namespace
} // namespace forms
