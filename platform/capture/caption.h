#pragma once

#include <QImage>
#include <QString>

namespace capture {

// Draws text into frame with the top left of its first line at (left, top),
// in the frame's pixels: white letters with a dark shadow, so that they read
// on a bright and on a dark picture alike, sized to the frame's height. Text
// beyond the frame's edges is cut off; an empty text draws nothing.
void DrawCaption(QImage &frame, const QString &text, int left, int top);

} // namespace capture
