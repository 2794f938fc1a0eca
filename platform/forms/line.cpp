#include "platform/forms/line.h"

#include "platform/forms/twips.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace forms {
namespace {

class LineWidget : public QWidget {
public:
    using QWidget::QWidget;
    bool falling = true; // from the top left to the bottom right

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        const int right = width() - 1, bottom = height() - 1;
        if (falling)
            painter.drawLine(0, 0, right, bottom);
        else
            painter.drawLine(0, bottom, right, 0);
    }
};

} // namespace

Line::Line(ControlParent parent, const QString &name)
    : Control(parent, name, new LineWidget(parent.widget), Focus::Never)
{
}

void Line::SetEnds(int x1, int y1, int x2, int y2)
{
    // One pixel at least across, so that a horizontal or vertical line shows.
    const int onePixel = ToTwips(1);
    Move(std::min(x1, x2), std::min(y1, y2), std::max(std::abs(x2 - x1), onePixel),
         std::max(std::abs(y2 - y1), onePixel));
    static_cast<LineWidget *>(widget())->falling = (x2 - x1) * (y2 - y1) >= 0;
    widget()->update();
}

} // namespace forms
