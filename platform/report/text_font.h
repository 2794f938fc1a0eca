#pragma once

#include "design.h"

#include <QFont>

// Ownership: the font is a new value; nothing is kept.

namespace report {

// `font` sized in twips as pixels (1 pt = 20 twips), so that text measured or
// painted in twips coordinates keeps its point size on any device.
QFont TwipsFont(const Font &font);

} // namespace report
