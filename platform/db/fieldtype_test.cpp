/*
 * Checks CoerceValue from both sides: a table of inputs that must convert to an exact value, and
 * inputs that must raise a given error number. A new conversion needs just one more row in the
 * table.
 */
#include "platform/db/fieldtype.h"

#include "platform/core/runtime_error.h"

#include <gtest/gtest.h>

namespace db {
namespace {

struct CoerceCase {
    // Becomes the end of the generated test's name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char *name;
    core::Value in;
    FieldType type;
    core::Value expected;
};

class Coerce : public ::testing::TestWithParam<CoerceCase> {};

TEST_P(Coerce, Converts) { EXPECT_EQ(CoerceValue(GetParam().in, GetParam().type), GetParam().expected); }

// Slash dates read day first, so "05/03/2024" is 5 March. "9:05" fails the form with seconds and
// matches the next one, H:mm. "09:05 PM" becomes 21:05. Blank text is trimmed to nothing and gives
// Null, and any nonzero number, even -7, is stored as 1 in a Yes/No field.
INSTANTIATE_TEST_SUITE_P(Cases, Coerce,
                         ::testing::Values(CoerceCase{"IsoDate", "2024-03-05", FieldType::Date, QDate(2024, 3, 5)},
                                           CoerceCase{"DeskDate", "05 Mar 2024", FieldType::Date, QDate(2024, 3, 5)},
                                           CoerceCase{"SlashDate", "05/03/2024", FieldType::Date, QDate(2024, 3, 5)},
                                           CoerceCase{"EmptyDateIsNull", "  ", FieldType::Date, core::Value()},
                                           CoerceCase{"DateStaysADate", QDate(2024, 3, 5), FieldType::Date,
                                                      QDate(2024, 3, 5)},
                                           CoerceCase{"EmptyTimeIsNull", " ", FieldType::Time, core::Value()},
                                           CoerceCase{"TimeStaysATime", QTime(21, 5), FieldType::Time, QTime(21, 5)},
                                           CoerceCase{"AmPmTime", "09:05 PM", FieldType::Time, QTime(21, 5)},
                                           CoerceCase{"IsoTime", "21:05:30", FieldType::Time, QTime(21, 5, 30)},
                                           CoerceCase{"ShortTime", "9:05", FieldType::Time, QTime(9, 5)},
                                           CoerceCase{"NullStaysNull", core::Value(), FieldType::Long, core::Value()},
                                           CoerceCase{"TextToLong", " 42 ", FieldType::Long, qint64(42)},
                                           CoerceCase{"YesNoFromTrue", true, FieldType::YesNo, qint64(1)},
                                           CoerceCase{"YesNoFromNonZero", qint64(-7), FieldType::YesNo, qint64(1)},
                                           CoerceCase{"NumberToText", qint64(7), FieldType::Text, "7"}),
                         [](const auto &c) { return std::string(c.param.name); });

TEST(CoerceErrors, MismatchAndOverflow)
{
    // "31 Feb 2024" fits a date form but names no real day, so it is refused like text in no known
    // form. The number 5 is refused for dates and times before any parsing, since only text is
    // parsed.
    const std::pair<core::Value, FieldType> mismatches[] = {{"31 Feb 2024", FieldType::Date},
                                                            {"noon", FieldType::Time},
                                                            {"abc", FieldType::Long},
                                                            {qint64(5), FieldType::Date},
                                                            {qint64(5), FieldType::Time}};
    for (const auto &[v, t] : mismatches) {
        try {
            CoerceValue(v, t);
            ADD_FAILURE() << v.ToString().toStdString();
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), core::errors::TypeMismatch);
        }
    }
    try {
        // 40000 lies above 32767, the top of the 16-bit range, though it would fit a Long.
        CoerceValue(qint64(40000), FieldType::Integer);
        ADD_FAILURE();
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), core::errors::Overflow);
    }
}

} // namespace
} // namespace db
