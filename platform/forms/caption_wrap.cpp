/*
 * Measures button captions and breaks them into lines at spaces. WrapCaption measures each
 * candidate line with CaptionSize, so the accelerator mark takes no width there either.
 * CaptionRect asks the button's own style for the room the text has, from which a caller takes the
 * width to wrap to.
 */
#include "platform/forms/caption_wrap.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

namespace forms {

QSize CaptionSize(const QFontMetrics &metrics, const QString &caption)
{
    return metrics.size(Qt::TextShowMnemonic, caption);
}

QString WrapCaption(const QString &caption, const QFontMetrics &metrics, int width)
{
    if (!caption.contains(' ') || CaptionSize(metrics, caption).width() <= width)
        return caption;
    QStringList lines;
    QString line;
    for (const QString &word : caption.split(' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        // An empty line takes any word, however wide, so no blank line comes before a long one.
        if (!line.isEmpty() && CaptionSize(metrics, longer).width() > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    lines << line;
    return lines.join('\n');
}

QRect CaptionRect(const QAbstractButton &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    const QStyle *style = button.style();
    if (qobject_cast<const QCheckBox *>(&button))
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, &button);
    if (qobject_cast<const QRadioButton *>(&button))
        return style->subElementRect(QStyle::SE_RadioButtonContents, &option, &button);
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
    const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    // An odd margin gives its extra pixel to the right: 5 takes 2 off the left and 3 off the
    // right.
    return contents.adjusted(margin / 2, 0, -(margin - margin / 2), 0);
}

} // namespace forms
