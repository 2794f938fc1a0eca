/*
 * Brings the picture to a paintable format if needed, then draws the caption twice, black below
 * white.
 */
#include "platform/capture/caption.h"

#include <QPainter>

namespace capture {

namespace {

constexpr int LinesPerFrameHeight = 24;
constexpr int MinimumPixelSize = 10;

} // namespace

void DrawCaption(QImage &frame, const QString &text, int left, int top)
{
    if (text.isEmpty() || frame.isNull())
        return;
    // Painting needs a format QPainter draws on; camera frames may come in another.
    if (frame.format() != QImage::Format_RGB32 && frame.format() != QImage::Format_ARGB32 &&
        frame.format() != QImage::Format_ARGB32_Premultiplied)
        frame = frame.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&frame);
    QFont font = painter.font();
    // A frame 480 high gets letters of 20 pixels; one 120 high would get 5 and is raised to 10.
    font.setPixelSize(std::max(MinimumPixelSize, frame.height() / LinesPerFrameHeight));
    painter.setFont(font);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    painter.setPen(Qt::black);
    // The shadow is drawn first, one pixel right and down, so that the white letters lie over it.
    painter.drawText(QRect(left + 1, top + 1, frame.width(), frame.height()), flags, text);
    painter.setPen(Qt::white);
    painter.drawText(QRect(left, top, frame.width(), frame.height()), flags, text);
}

} // namespace capture
