#pragma once

#include <QByteArray>

class QIODevice;

// Ownership: works on the caller's bytes in place and keeps nothing.

namespace report {

// The letter a look-alike radical (U+2E80 to U+2FDF) stands for: the
// unified ideograph that the fonts the reports draw Chinese, Japanese and
// Korean letters in draw with the radical's own glyph, or else the one the
// radical decomposes to; 0 for any other code or when there is none.
char16_t UnifiedLetter(char16_t code);

// Makes the text a reader takes out of `pdf` (a file QPdfWriter wrote) the
// text that was printed. The writer names each glyph of a font by the
// lowest code that the font draws with it, and a CJK font draws a common
// letter (氏, 木, 山) and the radical of that shape with one glyph, so the
// letter would read back as the radical. Each code of the files' text maps
// (their ToUnicode CMaps) that is such a radical is made its letter, in
// place: the file keeps its length and every offset in it.
void UnifyRadicals(QByteArray &pdf);

// The same over a file open for reading and writing, a block at a time:
// it holds one block and one text map, whatever the file's length. False
// when a read or a write failed.
bool UnifyRadicals(QIODevice &pdf, qint64 block = 1 << 20);

} // namespace report
