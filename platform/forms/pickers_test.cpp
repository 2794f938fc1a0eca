/*
 * Checks the date and time pickers: their start values, the formats they show, which changes raise
 * Change and which values they refuse. A fixed clock stands at 5 January 2026, 14:05:09, and the
 * window logs each Change with the new value. Values arrive by code through SetValue, or as from
 * the user through PickDate, PickTime and key presses, and only the second way may add to the log.
 */
#include "platform/forms/date_time_picker.h"

#include "platform/core/clock.h"
#include "platform/core/testing/error_of.h"
#include "platform/forms/testing.h"

#include <QDateEdit>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

class PickersWindow : public Window {
public:
    PickersWindow() : Window("frmPickers")
    {
        dtpDate.Change = [this] { events << "dtpDate.Change:" + dtpDate.Value().toString(Qt::ISODate); };
        dtpTime.Change = [this] { events << "dtpTime.Change:" + dtpTime.Value().toString("HH:mm"); };
    }

    DatePicker dtpDate{*this, "dtpDate"};
    TimePicker dtpTime{*this, "dtpTime"};
    QStringList events;
};

class Pickers : public ::testing::Test {
protected:
    void SetUp() override { w.Show(); }
    QString ShownDate() { return static_cast<QDateEdit *>(w.dtpDate.widget())->text(); }
    QString ShownTime() { return static_cast<QTimeEdit *>(w.dtpTime.widget())->text(); }

    // Has to stay above the window: members are constructed in the order of declaration, and the
    // pickers take their start values from the clock.
    core::testing::FixedClock clock{QDateTime(QDate(2026, 1, 5), QTime(14, 5, 9))};
    PickersWindow w;
};

TEST_F(Pickers, StartAtTheClocksNowInTheFixedFormats)
{
    EXPECT_EQ(w.dtpDate.Value(), QDate(2026, 1, 5));
    EXPECT_EQ(ShownDate(), "05 Jan 2026");
    EXPECT_EQ(w.dtpTime.Value().toString("HH:mm"), "14:05");
    EXPECT_EQ(ShownTime(), "02:05 PM");
}

TEST_F(Pickers, ValueSetByCodeRaisesNoChange)
{
    w.dtpDate.SetValue(QDate(2026, 12, 31));
    w.dtpTime.SetValue(QTime(9, 30));
    w.dtpDate.SetValue(core::Value(QDate(2027, 2, 1)));
    // A quarter past midnight also tests the 12-hour format, which shows hour 0 as 12 AM.
    w.dtpTime.SetValue(core::Value(QTime(0, 15)));
    EXPECT_EQ(ShownDate(), "01 Feb 2027");
    EXPECT_EQ(ShownTime(), "12:15 AM");
    EXPECT_TRUE(w.events.isEmpty());
}

TEST_F(Pickers, ChangeByTheUserRaisesChange)
{
    PickDate(w.dtpDate, QDate(2026, 3, 1));
    PickTime(w.dtpTime, QTime(17, 45));
    EXPECT_EQ(w.events, QStringList({"dtpDate.Change:2026-03-01", "dtpTime.Change:17:45"}));
    EXPECT_TRUE(w.dtpTime.HasFocus());
}

TEST_F(Pickers, ArrowKeysOfTheUserChangeTheValue)
{
    FocusTo(w.dtpDate);
    // Arrow keys step the current section, so the day is selected first; Key_Up then turns 5
    // January into 6 January.
    static_cast<QDateEdit *>(w.dtpDate.widget())->setCurrentSection(QDateTimeEdit::DaySection);
    PressKey(w, Qt::Key_Up);
    EXPECT_EQ(w.dtpDate.Value(), QDate(2026, 1, 6));
    EXPECT_EQ(w.events, QStringList{"dtpDate.Change:2026-01-06"});
}

TEST_F(Pickers, BadValuesRaiseAndLeaveTheValue)
{
    // The minimum lies before the current 5 January, so setting it does not move the value that is
    // compared at the end.
    w.dtpDate.SetMinDate(QDate(2026, 1, 1));
    const struct {
        const char *what;
        std::function<void()> set;
        long error;
    } cases[] = {
        {"invalid date", [&] { w.dtpDate.SetValue(QDate()); }, 380},
        {"before MinDate", [&] { w.dtpDate.SetValue(QDate(2025, 12, 31)); }, 380},
        {"Null date", [&] { w.dtpDate.SetValue(core::Value()); }, 94},
        {"invalid time", [&] { w.dtpTime.SetValue(QTime(25, 0)); }, 380},
        {"Null time", [&] { w.dtpTime.SetValue(core::Value()); }, 94},
    };
    for (const auto &c : cases)
        EXPECT_EQ(core::testing::ErrorOf(c.set), c.error) << c.what;
    // The failed calls must not have stored anything, so both pickers still hold the clock's start
    // values.
    EXPECT_EQ(w.dtpDate.Value(), QDate(2026, 1, 5));
    EXPECT_EQ(w.dtpTime.Value().toString("HH:mm"), "14:05");
}

} // namespace
} // namespace forms::testing
