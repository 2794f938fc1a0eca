/*
 * Checks the Value conversions by group: Null, yes/no readings, numbers, overflow, dates and
 * times, and the way through QVariant and back. Expected errors are compared by number through
 * ErrorOf, which gives 0 when nothing is raised, so a reader that wrongly succeeds fails the check
 * as well.
 */
#include "platform/core/value.h"

#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

using core::testing::ErrorOf;

TEST(ValueNull, TextReadsEmptyOtherReadersRaise)
{
    const core::Value null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.ToString(), "");
    EXPECT_TRUE(null.ToBytes().isEmpty());
    EXPECT_EQ(ErrorOf([&] { null.ToLong(); }), core::errors::InvalidUseOfNull);
    EXPECT_EQ(ErrorOf([&] { null.ToDouble(); }), core::errors::InvalidUseOfNull);
    EXPECT_EQ(ErrorOf([&] { null.ToBool(); }), core::errors::InvalidUseOfNull);
    EXPECT_EQ(ErrorOf([&] { null.ToDate(); }), core::errors::InvalidUseOfNull);
    EXPECT_EQ(ErrorOf([&] { null.ToTime(); }), core::errors::InvalidUseOfNull);
}

TEST(ValueNull, ComesFromNullVariantsAndInvalidDates)
{
    EXPECT_TRUE(core::Value::FromVariant(QVariant()).IsNull());
    // The variant has the type Int but holds no value; it must not turn into the number 0.
    EXPECT_TRUE(core::Value::FromVariant(QVariant(QMetaType(QMetaType::Int))).IsNull());
    EXPECT_TRUE(core::Value(QDate()).IsNull());
    EXPECT_TRUE(core::Value(QTime()).IsNull());
    EXPECT_TRUE(core::Value(nullptr).IsNull());
    // The way back also keeps Null apart from an empty text, since the variant is invalid.
    EXPECT_FALSE(core::Value().ToVariant().isValid());
}

// The value comes first, and its implicit constructors let the table below write plain literals of
// several types.
struct BoolCase {
    core::Value value;
    bool expected;
};

class ValueYesNo : public ::testing::TestWithParam<BoolCase> {};

// A Yes/No column reads any non-zero value as Yes.
TEST_P(ValueYesNo, NonZeroIsTrue) { EXPECT_EQ(GetParam().value.ToBool(), GetParam().expected); }

// 0.5 guards against a reading that cuts off the fraction first. The text cases cover the words in
// different case and with spaces around them, and numbers held as text.
INSTANTIATE_TEST_SUITE_P(Value, ValueYesNo,
                         ::testing::Values(BoolCase{qint64(0), false}, BoolCase{qint64(1), true},
                                           BoolCase{qint64(-1), true}, BoolCase{qint64(255), true},
                                           BoolCase{0.0, false}, BoolCase{0.5, true}, BoolCase{true, true},
                                           BoolCase{false, false}, BoolCase{"True", true}, BoolCase{" false ", false},
                                           BoolCase{"TRUE", true}, BoolCase{"0", false}, BoolCase{"1", true},
                                           BoolCase{"-1", true}));

TEST(ValueConversions, NumbersFromTextAndBack)
{
    EXPECT_EQ(core::Value(" 42 ").ToLong(), 42);
    EXPECT_EQ(core::Value("2.5").ToDouble(), 2.5);
    // A half rounds up here, so 2.5 gives 3 and not the even neighbour 2.
    EXPECT_EQ(core::Value(2.5).ToLong(), 3);
    EXPECT_EQ(core::Value(true).ToLong(), -1);
    EXPECT_EQ(core::Value(qint64(7)).ToString(), "7");
    EXPECT_EQ(core::Value(true).ToString(), "True");
    EXPECT_EQ(ErrorOf([] { core::Value("abc").ToLong(); }), core::errors::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { core::Value("abc").ToBool(); }), core::errors::TypeMismatch);
    // A date has no numeric reading and raises a mismatch; it is not turned into a day count.
    EXPECT_EQ(ErrorOf([] { core::Value(QDate(2026, 1, 5)).ToLong(); }), core::errors::TypeMismatch);
}

TEST(ValueConversions, OutOfRangeNumbersOverflow)
{
    // The lower limit is -2^63, about -9.22e18, so -1e19 lies outside it while the -9.2e18 below
    // still fits. NaN takes the same error, and the text "1e300" shows that text gets the range
    // check too.
    for (const core::Value &v : {core::Value(1e300), core::Value(-1e19), core::Value("1e300"),
                                 core::Value(std::numeric_limits<double>::quiet_NaN())})
        EXPECT_EQ(ErrorOf([&] { v.ToLong(); }), core::errors::Overflow) << v.ToString().toStdString();
    EXPECT_EQ(core::Value(-9.2e18).ToLong(), qint64(-9200000000000000000));
}

TEST(ValueConversions, DatesAndTimesFromStoredText)
{
    EXPECT_EQ(core::Value("2026-01-05").ToDate(), QDate(2026, 1, 5));
    // The time after the first ten characters is ignored.
    EXPECT_EQ(core::Value("2026-01-05T10:00:00").ToDate(), QDate(2026, 1, 5));
    EXPECT_EQ(core::Value("14:05:09").ToTime(), QTime(14, 5, 9));
    EXPECT_EQ(core::Value("14:05").ToTime(), QTime(14, 5));
    EXPECT_EQ(core::Value(QDate(2026, 1, 5)).ToString(), "2026-01-05");
    // Seconds are written even when the time was given without them, so a time turned into text
    // always has the longer form.
    EXPECT_EQ(core::Value(QTime(14, 5)).ToString(), "14:05:00");
    // Only the ISO order is accepted as a date; a month name raises a mismatch.
    EXPECT_EQ(ErrorOf([] { core::Value("05 Jan 2026").ToDate(); }), core::errors::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { core::Value("later").ToTime(); }), core::errors::TypeMismatch);
}

TEST(ValueConversions, VariantRoundTrip)
{
    const core::Value values[] = {
        qint64(5), 1.25, QStringLiteral("text"), QDate(2026, 1, 5), QTime(8, 30), QByteArray("\x01\x02", 2), true};
    // Equality compares the stored type along with the value, so a number that came back as text,
    // or a qint64 that came back as a double, would fail here.
    for (const auto &v : values)
        EXPECT_EQ(core::Value::FromVariant(v.ToVariant()), v) << v.ToString().toStdString();
    // These two do not come back as they went in: the int is widened to qint64, and the date with
    // time loses its time.
    EXPECT_EQ(core::Value::FromVariant(QVariant(int(3))), core::Value(qint64(3)));
    EXPECT_EQ(core::Value::FromVariant(QVariant(QDateTime(QDate(2026, 1, 5), QTime(9, 0)))),
              core::Value(QDate(2026, 1, 5)));
}

} // namespace
