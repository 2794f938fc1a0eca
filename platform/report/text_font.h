#pragma once

#include "platform/report/design.h"

#include <QFont>

class QTextLayout;

// Ownership: the font is a new value; nothing is kept. WrapLines lays out
// the layout it is given, which the caller owns.

namespace report {

// `font` sized in twips as pixels (1 pt = 20 twips), so that text measured or
// painted in twips coordinates keeps its point size on any device; letters
// it lacks come from the set-up's font for Chinese, Japanese and Korean.
QFont TwipsFont(const Font &font);

// The families that letters of Chinese, Japanese and Korean come from, in
// the order they are looked for.
const QStringList &CjkFamilies();

// Lays the text of `layout` (made with the text and TwipsFont of its font) out
// in lines of `width` twips, one under the other from the top: broken between
// words, and inside a word only where the word alone is wider than a line,
// so that no text runs past the width. Returns the height of the lines.
int WrapLines(QTextLayout &layout, Align align, int width);

} // namespace report
