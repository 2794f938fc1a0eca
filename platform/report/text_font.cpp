#include "text_font.h"

namespace report {

QFont TwipsFont(const Font &font)
{
    QFont f(font.family);
    f.setPixelSize(qRound(font.points * 20));
    f.setBold(font.bold);
    return f;
}

} // namespace report
