#include "platform/report/pdf_text_map.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace report {
namespace {

struct TextMapCase {
    const char *name;
    QByteArray before, after;
};

const TextMapCase Cases[] = {
    {"array of a range", "begincmap\n1 beginbfrange\n<0001> <0003> [<2F52> <004C> <2F4A> ]\nendbfrange\nendcmap",
     "begincmap\n1 beginbfrange\n<0001> <0003> [<6C0F> <004C> <6728> ]\nendbfrange\nendcmap"},
    {"range of one code", "begincmap\nbeginbfrange\n<0005> <0005> <2f00>\nendbfrange\nendcmap",
     "begincmap\nbeginbfrange\n<0005> <0005> <4E00>\nendbfrange\nendcmap"},
    {"range counting on", "begincmap\nbeginbfrange\n<0005> <0007> <2F52>\nendbfrange\nendcmap",
     "begincmap\nbeginbfrange\n<0005> <0007> <2F52>\nendbfrange\nendcmap"},
    {"single codes", "begincmap\n2 beginbfchar\n<2F52> <2F52>\n<0003> <0041>\nendbfchar\nendcmap",
     "begincmap\n2 beginbfchar\n<2F52> <6C0F>\n<0003> <0041>\nendbfchar\nendcmap"},
    {"a radical of no letter", "begincmap\nbeginbfchar\n<0001> <2FFF>\nendbfchar\nendcmap",
     "begincmap\nbeginbfchar\n<0001> <2FFF>\nendbfchar\nendcmap"},
    {"two codes a glyph", "begincmap\nbeginbfchar\n<0001> <2F522F52>\nendbfchar\nendcmap",
     "begincmap\nbeginbfchar\n<0001> <2F522F52>\nendbfchar\nendcmap"},
    {"outside a map", "beginbfchar\n<0001> <2F52>\nendbfchar", "beginbfchar\n<0001> <2F52>\nendbfchar"},
    {"cut short", "begincmap\nbeginbfrange\n<0001> <0003> [<2F52> <2F4",
     "begincmap\nbeginbfrange\n<0001> <0003> [<2F52> <2F4"},
    {"unclosed", "begincmap\nbeginbfchar\n<0001> <2F52>\nendbfchar\n",
     "begincmap\nbeginbfchar\n<0001> <2F52>\nendbfchar\n"},
};

// The codes of a text map that name one glyph's text are made letters; a
// range whose later codes count on from its first keeps its text, and what
// lies outside the maps, or is cut short, is left as it is.
TEST(UnifyRadicals, MakesEachGlyphsRadicalItsLetterInPlace)
{
    for (const TextMapCase &c : Cases) {
        QByteArray pdf = c.before;
        UnifyRadicals(pdf);
        EXPECT_EQ(pdf, c.after) << c.name;
    }
}

// Over a file a block at a time, the bytes come out as over the whole file
// in memory, wherever a map or its keywords fall against the blocks: two
// maps in one file, after a few bytes or many.
TEST(UnifyRadicals, AFileComesOutAsItsBytesDoWhateverTheBlock)
{
    for (const TextMapCase &c : Cases) {
        for (const int pad : {0, 1, 5, 9, 17}) {
            for (const qint64 block : {1, 4, 9, 10, 16, 1 << 20}) {
                const QByteArray before = QByteArray(pad, 'x') + c.before + " stream " + c.before + " trailer";
                QByteArray expected = before;
                UnifyRadicals(expected);
                QByteArray bytes = before;
                QBuffer file(&bytes);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                EXPECT_TRUE(UnifyRadicals(file, block));
                EXPECT_EQ(bytes, expected) << c.name << ", " << pad << " bytes before, blocks of " << block;
            }
        }
    }
}

} // namespace
} // namespace report
