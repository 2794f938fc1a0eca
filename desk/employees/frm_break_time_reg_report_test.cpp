/*
 * Drives the report window as a user would, against a small set of registrations, and compares the
 * printed rows. The fixture inserts the rows before it shows the window; ChooseField picks a range
 * field, and Print presses OK and collects the texts from the preview that opens. Message boxes
 * are scripted with the text each step expects. The last test stands apart from the fixture and
 * checks the window catalog.
 */
#include "desk/employees/frm_break_time_reg_report.h"

#include "desk/employees/employee_windows.h"

#include "desk/base/session.h"
#include "desk/common/window_catalog.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/core/clock.h"
#include "platform/forms/testing.h"
#include "platform/report/preview.h"

#include <QProcess>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::ScriptedMessageBoxes;
using forms::testing::ScriptedWindows;

const QDate Today(2026, 12, 17);

class BreakTimeReportTest : public DeskTest {
protected:
    BreakTimeReportTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        Row("Tracking").Set("TrackingCode", "1").Set("TrackingDesc", "Break").Insert();
        Row("Tracking").Set("TrackingCode", "2").Set("TrackingDesc", "Exit Permit").Insert();
        // The rows below differ in one respect each, so that the counts tell which rule dropped a
        // row: 300 has no employee, type 3 has no tracking type and one row lies on the day after
        // Today.
        EmployeeRow("100", "Ann Lee").Insert();
        EmployeeRow("200", "Bob Tan").Insert();
        EmpRegistrationRow("100", Today, QTime(9, 0), "1", QTime(9, 7))
            .Set("timelate", "0 hr 02 min")
            .Set("KeyedBy", "GUARD")
            .Insert();
        EmpRegistrationRow("200", Today, QTime(14, 5), "2").Set("Purpose", "Bank").Insert();
        EmpRegistrationRow("300", Today.addDays(-1), QTime(8, 15), "1", QTime(8, 20)).Insert(); // employee gone
        EmpRegistrationRow("100", Today, QTime(11, 0), "3").Insert();                           // no such tracking type
        EmpRegistrationRow("100", Today.addDays(1), QTime(9, 0), "1").Insert();
        window.Show();
    }
    // Setting the index runs Appcombo_Click, which refills the value lists. A name that is not in
    // the list leaves the choice as it was.
    void ChooseField(const QString &field)
    {
        for (int i = 0; i < window.Appcombo.ListCount(); ++i)
            if (window.Appcombo.List(i) == field)
                window.Appcombo.SetListIndex(i);
    }
    // Shows the report and gives each printed row as its nine texts.
    QStringList Print()
    {
        QStringList rows;
        ScriptedWindows windows;
        // The handler runs while the click on OK below has the preview open, so rows is filled by
        // the time that click returns.
        windows.On<report::Preview>([&](report::Preview &preview) {
            EXPECT_EQ(preview.Caption(), QStringLiteral("Employee Registration  Report"));
            for (const report::Page &page : preview.layout().pages) {
                const auto dates = page.Named(QStringLiteral("txtDate"));
                for (size_t i = 0; i < dates.size(); ++i) {
                    QStringList texts;
                    // The i-th box of every name belongs to the i-th row, which holds because an
                    // empty value still prints its box: a missing name shows as an empty text.
                    for (const char *box : {"txtDate", "txtEmpNo", "txtEmpName", "txtTimeOut", "txtTimeIn", "txtLate",
                                            "txtPurpose", "txtTracking", "txtKeyedby"})
                        texts << page.Named(QLatin1String(box)).at(i)->text;
                    rows << texts.join(u'|');
                }
            }
            // Only a test that sets pdf goes on to export; the others just read the pages.
            if (pdf.isEmpty())
                return;
            // Answers the question for a path in place of a dialog.
            preview.ChoosePdfPath = [this] { return pdf; };
            Click(preview.cmdExport);
        });
        Click(window.CmdOK);
        return rows;
    }

    // Declared before the window so that the clock is already fixed when the window is built, and
    // outlives it. The pickers then start on 17 December 2026.
    core::testing::FixedClock clock{QDateTime(Today, QTime(17, 0))};
    FrmBreakTimeRegReport window;
    QString pdf;
};

TEST_F(BreakTimeReportTest, PrintsTheDaysRowsWithTheirNamesAndTrackingTypes)
{
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(window), QStringList());
    EXPECT_EQ(window.DTPFrom.Value(), Today);
    EXPECT_FALSE(window.Appcombo.Enabled());
    EXPECT_FALSE(window.ComboAppFrom.Visible());
    window.DTPFrom.SetValue(Today.addDays(-1));
    pdf = File(QStringLiteral("report.pdf"));
    // Three of the five registrations print. Number 300 keeps its row with an empty name, the row
    // of type 3 is left out, and tomorrow's lies past the To date, which still stands on Today. An
    // empty fifth text means no time in was recorded.
    EXPECT_EQ(Print(), QStringList({"16/12/2026|300||8:15 AM|8:20 AM|||Break|",
                                    "17/12/2026|100|Ann Lee|9:00 AM|9:07 AM|0 hr 02 min||Break|GUARD",
                                    "17/12/2026|200|Bob Tan|2:05 PM|||Bank|Exit Permit|"}));
    QProcess text;
    // Needs the pdftotext program on the machine. The final "-" sends the text to standard output,
    // where the test reads it.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Also false when the program cannot be started, so a missing tool fails the test here.
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *expected : {"Ann Lee", "0 hr 02 min", "Exit Permit", "2:05 PM", "16/12/2026", "Print Date:"})
        EXPECT_TRUE(printed.contains(QLatin1String(expected))) << expected << "\n" << printed.toStdString();
}

TEST_F(BreakTimeReportTest, ARangeNarrowsTheRowsAndAReversedOneIsRefused)
{
    {
        ScriptedMessageBoxes expected({Box(QStringLiteral("Invalid Range!"), forms::VbExclamation)});
        // From is now one day after To, which still holds Today.
        window.DTPFrom.SetValue(Today.addDays(1));
        Click(window.CmdOK);
        EXPECT_TRUE(window.DTPTo.HasFocus());
    }
    window.DTPFrom.SetValue(Today.addDays(-1));
    window.chkAddPmter.SetValue(1);
    EXPECT_TRUE(window.Appcombo.Enabled());
    {
        ScriptedMessageBoxes expected({Box(QStringLiteral("Please Select your option!"), forms::VbExclamation)});
        // The warning comes because no field is chosen, but Range stays on. That is why choosing a
        // field is enough to show the lists below.
        window.optRange.SetValue(true);
    }
    ChooseField(QStringLiteral("Name"));
    EXPECT_TRUE(window.ComboAppFrom.Visible());
    EXPECT_EQ(window.ComboAppFrom.ListCount(), 2); // the gone employee has no name to offer
    EXPECT_EQ(window.ComboAppFrom.List(0), QStringLiteral("Ann Lee"));
    {
        ScriptedMessageBoxes expected({Box(QStringLiteral("Please Select Value!"), forms::VbExclamation)});
        // Both ends are empty here, and From is the first to be asked for.
        Click(window.CmdOK);
        EXPECT_TRUE(window.ComboAppFrom.HasFocus());
    }
    window.ComboAppFrom.SetText(QStringLiteral("Bob Tan"));
    // Ann Lee stands at position 0 and Bob Tan at 1, so To comes before From.
    window.ComboAppTo.SetText(QStringLiteral("Ann Lee"));
    {
        ScriptedMessageBoxes expected({Box(QStringLiteral("Invalid Range!"), forms::VbExclamation)});
        Click(window.CmdOK);
        EXPECT_TRUE(window.ComboAppTo.HasFocus());
    }
    window.ComboAppFrom.SetText(QStringLiteral("Ann Lee"));
    // To still holds Ann Lee, so the range is that one name. Of her three registrations one has no
    // tracking type and one is tomorrow's, which leaves the one at 9:00.
    EXPECT_EQ(Print().size(), 1);
    ChooseField(QStringLiteral("Tracking Type"));
    // Two again, but now Break and Exit Permit: the names were cleared when the field changed.
    EXPECT_EQ(window.ComboAppFrom.ListCount(), 2);
    window.ComboAppFrom.SetText(QStringLiteral("Break"));
    window.ComboAppTo.SetText(QStringLiteral("Break"));
    // The Break rows are Ann Lee's at 9:00 and yesterday's of number 300; Bob Tan's is an Exit
    // Permit.
    EXPECT_EQ(Print().size(), 2);
    window.optAll.SetValue(true); // all: the lists no longer narrow
    // Break is still selected in both lists, yet all three rows print, since the range counts only
    // while Range is on. A field is chosen, so this click raises no warning.
    EXPECT_EQ(Print().size(), 3);
}

TEST(EmployeeWindowsTest, EveryMenuNameOpensItsWindow)
{
    // The catalog is shared by the whole process: cleared first so that names left by other tests
    // cannot satisfy this one, and again at the end so that none are passed on.
    ClearWindowCatalog();
    RegisterEmployeeWindows();
    for (const char *name : {"FrmEmployeeProfile", "FrmBreakTimeRegistration", "FrmBreakTimeRegistrationAuto",
                             "frmBreakTimeSetting", "FrmBreakTimeRegReport"}) {
        const std::unique_ptr<forms::Window> window = MakeWindow(QLatin1String(name));
        // An assertion rather than an expectation, because the next line uses the window.
        ASSERT_TRUE(window) << name;
        EXPECT_EQ(window->Name(), QLatin1String(name));
    }
    ClearWindowCatalog();
}

} // namespace
} // namespace desk::testing
