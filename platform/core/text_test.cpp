/*
 * Checks trimming with a table of inputs, each run through all three trim functions, and the
 * slicing functions with lengths and positions at and beyond the ends of the text. A last test
 * expects bad arguments to raise the invalid call error.
 */
#include "platform/core/text.h"

#include "platform/core/runtime_error.h"

#include <gtest/gtest.h>

namespace {

struct TrimCase {
    const char *in;
    const char *trim;
    const char *ltrim;
    const char *rtrim;
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, RemovesSpacesOnly)
{
    const TrimCase &c = GetParam();
    const QString in = QString::fromUtf8(c.in);
    EXPECT_EQ(core::Trim(in), QString::fromUtf8(c.trim));
    EXPECT_EQ(core::LTrim(in), QString::fromUtf8(c.ltrim));
    EXPECT_EQ(core::RTrim(in), QString::fromUtf8(c.rtrim));
}

// In the last case only the outer spaces go: the line break and carriage return stay and shield
// whatever lies inside them.
INSTANTIATE_TEST_SUITE_P(Text, TrimTest,
                         ::testing::Values(TrimCase{"", "", "", ""}, TrimCase{"   ", "", "", ""},
                                           TrimCase{"  a b  ", "a b", "a b  ", "  a b"},
                                           TrimCase{"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
                                           TrimCase{" \na\r ", "\na\r", "\na\r ", " \na\r"}));

TEST(TextSlices, LeftRightMid)
{
    const QString s = QStringLiteral("abcdef");
    EXPECT_EQ(core::Left(s, 2), "ab");
    EXPECT_EQ(core::Left(s, 0), "");
    EXPECT_EQ(core::Left(s, 99), s);
    EXPECT_EQ(core::Right(s, 2), "ef");
    EXPECT_EQ(core::Right(s, 99), s);
    EXPECT_EQ(core::Mid(s, 1), s);
    EXPECT_EQ(core::Mid(s, 3, 2), "cd");
    // Only two characters are left from position 5, so the length of 99 is cut to "ef".
    EXPECT_EQ(core::Mid(s, 5, 99), "ef");
    EXPECT_EQ(core::Mid(s, 7), "");
}

TEST(TextSlices, InvalidArgumentsRaise)
{
    const QString s = QStringLiteral("abc");
    // The unary + turns each lambda into a plain function pointer, giving the list one element
    // type.
    for (const auto &call :
         {+[](const QString &x) { core::Left(x, -1); }, +[](const QString &x) { core::Right(x, -1); },
          +[](const QString &x) { core::Mid(x, 0); }}) {
        try {
            call(s);
            ADD_FAILURE() << "no error raised";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), core::errors::InvalidProcedureCall);
        }
    }
}

} // namespace
