/*
 * Checks the Windows-1252 conversions from both sides: single characters and codes through a
 * parameterised table, whole texts through byte arrays. The table goes from character to code
 * only, and the loop over 0-255 adds the way back. The last test ties FirstNotInAnsi to the
 * conversions, so the search and the actual loss cannot drift apart.
 */
#include "platform/core/codepage.h"

#include "platform/core/runtime_error.h"

#include <gtest/gtest.h>

namespace {

struct CodeCase {
    char16_t unicode;
    int code;
};

class AnsiCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(AnsiCodeTest, MapsCharacterToCode) { EXPECT_EQ(core::AnsiCode(QChar(GetParam().unicode)), GetParam().code); }

// 0xD83D is half of a surrogate pair; on its own it has no code and gives '?'.
INSTANTIATE_TEST_SUITE_P(CodePage, AnsiCodeTest,
                         ::testing::Values(CodeCase{u'\0', 0}, CodeCase{u'A', 65}, CodeCase{0x7F, 0x7F},
                                           CodeCase{0x20AC, 0x80}, // euro sign
                                           CodeCase{0x201A, 0x82}, CodeCase{0x2122, 0x99}, CodeCase{0x0178, 0x9F},
                                           CodeCase{0x0081, 0x81}, // unassigned codes pass through
                                           CodeCase{0x009D, 0x9D}, CodeCase{0x00A0, 0xA0}, CodeCase{0x00E9, 0xE9},
                                           CodeCase{0x00FF, 0xFF},
                                           CodeCase{0x0080, '?'}, // the control character 0x80 is not in the code page
                                           CodeCase{0x0100, '?'}, CodeCase{0x4E2D, '?'}, CodeCase{0xD83D, '?'}));

TEST(CodePage, EveryByteRoundTrips)
{
    QByteArray all;
    for (int code = 0; code <= 0xFF; ++code) {
        EXPECT_EQ(core::AnsiCode(core::AnsiChar(code)), code);
        // Where char is signed, codes from 128 up turn negative here (0x80 is -128), but the byte
        // stored is the same.
        all.append(char(code));
    }
    EXPECT_EQ(core::ToAnsi(core::FromAnsi(all)), all);
}

TEST(CodePage, CodeOutsideTheRangeRaises)
{
    // 0x20AC is the euro sign's Unicode value, not its code 0x80, so it is out of range like -1
    // and 256.
    for (const int code : {-1, 256, 0x20AC}) {
        try {
            core::AnsiChar(code);
            ADD_FAILURE() << code;
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), core::errors::InvalidProcedureCall);
        }
    }
}

TEST(CodePage, TextConversion)
{
    // The literal is split because a hex escape takes every hex digit after it: "\x805" would be
    // read as one number.
    EXPECT_EQ(core::ToAnsi(QString::fromUtf8("Caf\u00e9 \u20ac5")), QByteArray("Caf\xe9 \x80"
                                                                               "5"));
    EXPECT_EQ(core::FromAnsi(QByteArray("\x93quoted\x94")), QString::fromUtf8("\u201cquoted\u201d"));
    // A character beyond the basic plane is one '?', not two.
    EXPECT_EQ(core::ToAnsi(QString::fromUtf8("a\U0001F600b\u4e2d")), QByteArray("a?b?"));
}

} // namespace

TEST(Codepage, FirstNotInAnsiFindsTheLetterThatWouldBecomeAQuestionMark)
{
    struct Case {
        QString text, letter;
    };
    // The '?' in the first text is a real one: it has a code, so it must not count as a loss.
    for (const Case &c : {Case{"Plain ASCII?", ""}, Case{"Zoë – €5", ""}, Case{"Łódź", "Ł"}, Case{"Li 李氏", "李"},
                          Case{"a\U0001F600b", "\U0001F600"}, Case{"", ""}}) {
        EXPECT_EQ(core::FirstNotInAnsi(c.text), c.letter) << c.text.toStdString();
        // What it finds is exactly what the conversion would lose.
        EXPECT_EQ(c.letter.isEmpty(), core::FromAnsi(core::ToAnsi(c.text)) == c.text) << c.text.toStdString();
    }
    EXPECT_EQ(core::NotInAnsiMessage("Ł"), "The letter \"Ł\" cannot be stored: the desk keeps text in Windows-1252 "
                                           "(Western European letters) only.");
}
