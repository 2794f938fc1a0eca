/*
 * Checks that the raising and the falling-back conversion agree on real dates and part ways on
 * text that is not a date, then that a range is split by position.
 */
#include "idcard/automation/card_date.h"

#include "platform/core/runtime_error.h"

#include <gtest/gtest.h>

namespace lectora {
namespace {

struct DateCase {
    const char *text;
    QDate converted; // ConvertCardDate
    // When false, converted holds the 1 Jan 1990 fallback and CardDate must raise TypeMismatch.
    bool isDate;     // CardDate does not raise
};

TEST(CardDate, ConvertsOrFallsBack)
{
    const DateCase cases[] = {
        {"13/05/1980", QDate(1980, 5, 13), true}, {"01/01/2000\0garbage", QDate(2000, 1, 1), true},
        {"00/00/0000", QDate(1990, 1, 1), false}, {"31/02/2001", QDate(1990, 1, 1), false},
        {"", QDate(1990, 1, 1), false},
    };
    for (const DateCase &c : cases) {
        const QString text = QString::fromLatin1(c.text, 12);
        EXPECT_EQ(ConvertCardDate(text), c.converted) << c.text;
        if (c.isDate) {
            EXPECT_EQ(CardDate(text), c.converted) << c.text;
        } else {
            try {
                CardDate(text);
                // Reached only when CardDate returns, which would otherwise pass unnoticed.
                ADD_FAILURE() << c.text;
            } catch (const core::RuntimeError &e) {
                EXPECT_EQ(e.Number(), core::errors::TypeMismatch);
            }
        }
    }
}

TEST(CardDate, RangeSplitsAtTheTenthCharacter)
{
    // The explicit length keeps the two trailing zeros. The halves are 02/01/2010 and 00/00/0000,
    // and the second falls back.
    const auto [start, end] = ConvertCardDateRange(QString::fromLatin1("02/01/201000/00/0000\0\0", 22));
    EXPECT_EQ(start, QDate(2010, 1, 2));
    EXPECT_EQ(end, QDate(1990, 1, 1));
}

} // namespace
} // namespace lectora
