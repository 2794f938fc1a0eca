// Every report of the option windows, printed with the longest values the
// columns hold, read back from its PDF: each value whole, inside its box.

#include "desk/reports/frm_report_options.h"

#include "db/schema.h"
#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/core/clock.h"
#include "platform/report/preview.h"
#include "platform/report/test_support.h"

#include <QStandardPaths>

namespace desk::reports {
namespace {

// Shared by the inserted rows, the fixed clock and the start day of the window, so they stay
// consistent whatever day the test runs.
const QDate Today(2026, 3, 10);

// Text that fills the column to its declared width, so widening a column in the schema makes these
// tests stricter by itself.
QString Longest(const schema::Column &column) { return report::testing::LongestText(column.width); }

// A row of the table with every text column at its longest, the values
// given set over them.
desk::testing::Row LongestRow(const QString &table, const std::vector<std::pair<QString, core::Value>> &values)
{
    desk::testing::Row row(table);
    // Columns of other types are not set here; callers pass the dates and times they need.
    for (const schema::Column &c : schema::FindTable(table.toStdString())->columns) {
        if (c.type == db::ColumnKind::Text)
            row.Set(QLatin1String(c.name.data(), qsizetype(c.name.size())), Longest(c));
    }
    // Set last so that given values win over the long text, as "CONTRACTOR" does for the text
    // column cat.
    for (const auto &[column, value] : values)
        row.Set(column, value);
    return row;
}

QString LongestOf(const char *table, const char *column) { return Longest(*schema::FindTable(table)->column(column)); }

// Fixture that fills the tables once per test with full-width rows and then drives a real option
// window. SetUp must have inserted a matching row for each window passed to ExpectEveryReportFits,
// since a bound report that prints no value counts as a failure.
class ReportFitTest : public desk::testing::DeskTest {
protected:
    ReportFitTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        // The printed PDF is read back with this tool. Skipping in SetUp also keeps the test body
        // from running.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        const QString id = LongestOf("Master", "Id");
        LongestRow("Master", {}).Insert();
        LongestRow("Badge", {{"badge_date", Today}}).Insert();
        LongestRow("Department", {{"dept_date", Today}}).Insert();
        // One row for each flag value, because the appointment window is run both ways and each
        // run must print something. The black list rows below do the same with PURGE.
        for (const char *flag : {"F", "T"})
            LongestRow("Appointment", {{"Flag", flag}, {"Trigger", "E"}, {"DATEIN", Today}, {"timein", QTime(23, 59)}})
                .Insert();
        for (const char *purge : {"N", "Y"})
            LongestRow("BlackListed",
                       {{"PURGE", purge}, {"dateblk", Today}, {"TIMEBLK", QTime(23, 59)}, {"DateRelease", Today}})
                .Insert();
        LongestRow("Registration", {{"cat", "CONTRACTOR"}, {"DATEIN", Today}, {"timein", QTime(23, 59)}}).Insert();
        LongestRow("RegistrationOut", {{"Cat", "CONTRACTOR"},
                                       {"DateIn", Today.addDays(-1)},
                                       {"TimeIn", QTime(23, 59)},
                                       {"DateOut", Today},
                                       {"TimeOut", QTime(12, 59)}})
            .Insert();
        // Guards the premise of the whole test: the generated text must really reach the full 16
        // characters of Master's Id, or a fit would prove little.
        ASSERT_EQ(id.size(), 16);
    }

    // The reports of one window: one a key, and the one without a key where
    // the window has it.
    void ExpectEveryReportFits(OptionWindowSetup setup)
    {
        // The name, the bound flag and the key texts are taken out before setup is moved into the
        // window, after which it must not be read.
        const QString name = setup.name;
        const bool bound = !setup.bindings.empty(); // the summary sets labels only
        std::vector<QString> keys;
        for (const KeyEntry &k : setup.keys)
            keys.push_back(k.text);
        // An empty key stands for a run without one: the summary has no keys at all, and the
        // registration windows have a design for that case.
        if (keys.empty() || setup.noKey)
            keys.push_back({});
        FrmReportOptions window(std::move(setup));
        window.Show();
        // Starts on the day before Today, the DateIn of the RegistrationOut row, so that row does
        // not fall before the range by either of its dates.
        window.DTPFrom.SetValue(Today.addDays(-1));
        for (const QString &key : keys) {
            SCOPED_TRACE((name + " " + key).toStdString());
            for (int i = 0; i < window.keyCombo.ListCount(); ++i) {
                if (window.keyCombo.List(i) == key)
                    window.keyCombo.SetListIndex(i);
            }
            std::optional<report::Layout> shown;
            forms::testing::ScriptedWindows previews;
            // Takes the layout from the preview that the click on OK opens. If the checks refuse
            // or no preview appears, shown stays empty and the assertion below ends the run.
            previews.On<report::Preview>([&](report::Preview &p) { shown = p.layout(); });
            forms::testing::Click(window.CmdOK);
            ASSERT_TRUE(shown);
            int values = 0;
            // Counts text boxes with text on the first page. Windows with bindings must print at
            // least one; the summary must print none, since it fills labels only.
            for (const report::Item &item : shown->pages.at(0).items)
                values += item.kind == report::Control::Kind::TextBox && !item.text.isEmpty();
            EXPECT_EQ(values > 0, bound) << "no row printed";
            // The longest category, "CONTRACTOR", stands on one line.
            for (const report::Item *category : shown->pages.at(0).Named("txtcategory"))
                EXPECT_LT(category->rect.height(), 300);
            // The PDF is named after the window and the length of the key text: Company in FrmApp
            // gives FrmApp-7.pdf, and a run without a key ends in -0.
            const QStringList faults = report::testing::TextsNotWholeInTheirBoxes(
                *shown, File(QString("%1-%2.pdf").arg(name).arg(key.size())));
            EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        }
    }

    // A fixture member, so the time is fixed before SetUp runs. Every part of 23:59:58 has two
    // digits.
    core::testing::FixedClock clock{QDateTime(Today, QTime(23, 59, 58))};
};

TEST_F(ReportFitTest, TheReferenceListings)
{
    ExpectEveryReportFits(BadgeWindow());
    ExpectEveryReportFits(DeptWindow());
}

TEST_F(ReportFitTest, TheAppointmentAndBlackListReports)
{
    for (bool used : {false, true})
        ExpectEveryReportFits(AppointmentWindow(used));
    for (bool released : {false, true})
        ExpectEveryReportFits(BlackListWindow(released));
}

TEST_F(ReportFitTest, TheRegistrationReportsAndTheSummary)
{
    for (RegistrationList list : {RegistrationList::In, RegistrationList::Out, RegistrationList::Exceptional})
        ExpectEveryReportFits(RegistrationWindow(list));
    ExpectEveryReportFits(SummaryWindow());
}

} // namespace
} // namespace desk::reports
