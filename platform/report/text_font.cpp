#include "platform/report/text_font.h"

#include <QFontInfo>
#include <QHash>
#include <QTextLayout>
#include <cmath>

namespace report {

const QStringList &CjkFamilies()
{
    static const QStringList families{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
    return families;
}

QFont TwipsFont(const Font &font)
{
    // Letters the design's font lacks (Chinese, Japanese, Korean names) come
    // from a font that has them, in its Chinese forms, rather than from
    // whichever font the system finds first.
    // The design's family goes as the system resolves it (Arial as its metric twin):
    // a list of families takes each name as it is.
    thread_local QHash<QString, QString> resolved;
    auto found = resolved.constFind(font.family);
    if (found == resolved.constEnd())
        found = resolved.insert(font.family, QFontInfo(QFont(font.family)).family());
    QFont f(font.family);
    f.setFamilies(QStringList{*found} + CjkFamilies());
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
