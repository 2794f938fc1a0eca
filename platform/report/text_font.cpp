#include "platform/report/text_font.h"

#include <QTextLayout>
#include <cmath>

namespace report {

QFont TwipsFont(const Font &font)
{
    QFont f(font.family);
    f.setPixelSize(qRound(font.points * 20));
    f.setBold(font.bold);
    return f;
}

int WrapLines(QTextLayout &layout, Align align, int width)
{
    QTextOption option(align == Align::Center  ? Qt::AlignHCenter
                       : align == Align::Right ? Qt::AlignRight
                                               : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // A line feed in the text starts a new line.
    QString text = layout.text();
    if (text.contains(u'\n')) {
        text.replace(u'\n', QChar::LineSeparator);
        layout.setText(text);
    }
    qreal top = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, top));
        top += line.height();
    }
    layout.endLayout();
    return int(std::ceil(top));
}

} // namespace report
