/*
 * Checks the lateness arithmetic and the clock text as plain functions, and the settings readers
 * against values written to the settings file. The settings tests first check the result before
 * any key is written, then write keys with WriteIniValue and call the reader again, which relies
 * on the settings being read anew each time.
 */
#include "desk/common/break_settings.h"

#include "desk/common/settings_file.h"
#include "desk/testing/desk_test.h"

namespace desk::testing {
namespace {

TEST(BreakLatenessTest, ABreakIsLateByWhatItTookBeyondTheAllowedLength)
{
    const struct {
        BreakDuration allowed;
        QTime out, in;
        std::optional<QString> late;
    } cases[] = {
        {{0, 5}, QTime(9, 0), QTime(9, 5), std::nullopt},
        {{0, 5}, QTime(9, 0), QTime(9, 6), QStringLiteral("0 hr 01 min")},
        {{0, 5}, QTime(9, 0), QTime(10, 10), QStringLiteral("1 hr 05 min")},
        {{0, 5}, QTime(9, 6), QTime(9, 0), QStringLiteral("0 hr 01 min")},          // either order
        {{0, 5}, QTime(10, 0, 59), QTime(10, 6, 0), QStringLiteral("0 hr 01 min")}, // whole minutes
        {{0, 0}, QTime(9, 0), QTime(9, 1), QStringLiteral("0 hr 01 min")},
        {{0, 0}, QTime(9, 0), QTime(9, 0, 59), std::nullopt},
        {{2, 30}, QTime(8, 0), QTime(10, 30), std::nullopt},
        {{2, 30}, QTime(8, 0), QTime(10, 31), QStringLiteral("0 hr 01 min")},
        {{2, 30}, QTime(8, 0), QTime(11, 31), QStringLiteral("1 hr 01 min")},
    };
    for (const auto &c : cases) {
        // The return time goes in first, so the ordinary rows pass the later time first and the
        // row marked "either order" passes the earlier one first.
        const std::optional<Lateness> late = CalcBreakLateness(c.in, c.out, c.allowed);
        EXPECT_EQ(late ? std::optional(late->Text()) : std::nullopt, c.late)
            << c.out.toString().toStdString() << " - " << c.in.toString().toStdString();
    }
}

TEST(ClockTextTest, TheClockShowsTwelveHourTimesAndReadsThemBack)
{
    EXPECT_EQ(ClockText(QTime(13, 5, 9)), QStringLiteral("01:05:09 PM"));
    // The first hour of the day shows as 12 AM, not 00.
    EXPECT_EQ(ClockText(QTime(0, 15)), QStringLiteral("12:15:00 AM"));
    EXPECT_EQ(ParseClockText(QStringLiteral("01:05:09 PM")), QTime(13, 5, 9));
    EXPECT_EQ(ParseClockText(QStringLiteral("9:30:00 am")), QTime(9, 30));
    // This text has neither seconds nor AM or PM, so it does not fit the format.
    EXPECT_FALSE(ParseClockText(QStringLiteral("13:00")).isValid());
}

class BreakSettingsTest : public DeskTest {
protected:
    void Set(const char *section, const char *key, const QString &value)
    {
        // A failed ASSERT returns only from this helper; the calling test carries on.
        ASSERT_TRUE(WriteIniValue(QLatin1String(section), QLatin1String(key), value));
    }
};

TEST_F(BreakSettingsTest, DurationsThatAreMissingOrNoNumbersReadAsTheFirstRunValues)
{
    EXPECT_EQ(ReadBreakDuration().TotalMinutes(), 5);
    const struct {
        const char *hours, *minutes;
        int total;
    } cases[] = {{"2", "30", 150}, {"x", "7", 7}, {"1", "", 65}, {"-1", "-5", 5}, {" 0 ", "00", 0}};
    // Both keys are written in each pass, so no case inherits a value from the one before. "1"
    // with empty minutes gives 60 + 5 = 65, and "-1" with "-5" falls back on both keys to 0 + 5.
    for (const auto &c : cases) {
        Set("BreakTimeDuration", "DurationHour", QLatin1String(c.hours));
        Set("BreakTimeDuration", "DurationMin", QLatin1String(c.minutes));
        EXPECT_EQ(ReadBreakDuration().TotalMinutes(), c.total) << c.hours << " " << c.minutes;
    }
}

TEST_F(BreakSettingsTest, OnlyAnExactYesOpensTheManualWindow)
{
    // A missing key gives an empty text, not the "Yes" of an unreadable file, so the time-clock
    // window is chosen.
    EXPECT_EQ(GetEntryTypeMethod(), QString());
    EXPECT_EQ(EmployeeTrackingWindow(), QStringLiteral("FrmBreakTimeRegistrationAuto"));
    for (const auto &[value, window] :
         {std::pair{"Yes", "FrmBreakTimeRegistration"}, std::pair{"yes", "FrmBreakTimeRegistrationAuto"},
          std::pair{"No", "FrmBreakTimeRegistrationAuto"}}) {
        Set("BreakTimeEntryTypeSetting", "Manual", QLatin1String(value));
        EXPECT_EQ(EmployeeTrackingWindow(), QLatin1String(window)) << value;
    }
}

} // namespace
} // namespace desk::testing
