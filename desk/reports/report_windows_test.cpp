/*
 * Drives the report option windows the way a user would and checks what their previews show. A
 * test inserts rows, opens a window from one of the setup functions, picks a key and a range
 * through the fixture's helpers and presses OK through Run, which catches the preview in a
 * scripted handler and hands back its layout. Refused covers the opposite path: a message box, no
 * preview, and the focus on the control to correct. The helpers share the fixture's current
 * window, so Open has to come before them. The last tests script the preview themselves, since
 * they act while it is still reading.
 */
#include "desk/reports/frm_report_options.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/core/clock.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/forms/font.h"
#include "platform/forms/testing.h"
#include "platform/report/preview.h"
#include "platform/report/render.h"
#include "platform/report/value_format.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

namespace desk::reports {
namespace {

using desk::testing::Box;
using desk::testing::Row;
using forms::testing::Click;

// Rows and pickers are dated relative to this day and the fixture's clock stands on it, so fixed
// texts such as "10/03/2026" and "09 Mar 2026" hold whenever the tests run.
const QDate Today(2026, 3, 10);

// What a run showed: the layout of its preview and whether the option window owned it.
struct Shown {
    // Held by value, so it can still be examined after the preview is gone.
    report::Layout layout;
    bool owned = false;
};

// Collects the texts of the items named `box`, page after page, so a column that runs over a page
// break comes back as one list. It adds one entry per item, even for an empty text; an empty list
// therefore means that no page has such an item.
QStringList Column(const report::Layout &layout, const QString &box)
{
    QStringList texts;
    for (const report::Page &page : layout.pages) {
        for (const report::Item *item : page.Named(box))
            texts << item->text;
    }
    return texts;
}

// Exports the layout to `path` and has pdftotext print it as text; the last argument "-" sends the
// text to standard output instead of a file. A form feed ends each page there, which lets a caller
// split the result into pages.
QString PdfText(const report::Layout &layout, const QString &path)
{
    report::ExportPdf(layout, path);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // The output is read only after the tool has ended, or the text could be cut short.
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ReportWindowsTest : public desk::testing::DeskTest {
protected:
    ReportWindowsTest() : DeskTest(Start::OpenTables) {}

    // Replaces the window of an earlier Open, which is destroyed once the new one is built.
    // References to the old window's controls must not be kept across this call.
    void Open(OptionWindowSetup setup)
    {
        window = std::make_unique<FrmReportOptions>(std::move(setup));
        window->Show();
    }
    // Selects the entry whose text equals `text` exactly. A text that matches no entry changes
    // nothing and raises no failure by itself.
    void Key(const QString &text)
    {
        for (int i = 0; i < window->keyCombo.ListCount(); ++i) {
            if (window->keyCombo.List(i) == text)
                window->keyCombo.SetListIndex(i);
        }
    }
    // Chooses the range option and fills in both text limits. Keys that are dates use DTPFrom and
    // DTPTo instead, which this does not touch.
    void Range(const QString &from, const QString &to)
    {
        window->Option2.SetValue(true);
        window->ComboFrom.SetText(from);
        window->ComboTo.SetText(to);
    }
    QStringList Values() const
    {
        QStringList v;
        for (int i = 0; i < window->ComboFrom.ListCount(); ++i)
            v << window->ComboFrom.List(i);
        return v;
    }
    // Presses OK and returns what the preview showed; none when it did not open.
    std::optional<Shown> Run()
    {
        std::optional<Shown> shown;
        // Local to the run, so the handler answers for this one click and not for previews that a
        // test scripts on its own.
        forms::testing::ScriptedWindows previews;
        previews.On<report::Preview>([&](report::Preview &p) {
            // Read inside the handler, while the preview still exists; its parent can only be
            // compared here.
            shown = Shown{p.layout(), p.parentWidget() == window.get()};
        });
        Click(window->CmdOK);
        return shown;
    }
    // Presses OK expecting a refusal.
    void Refused(const QString &message, forms::Control &focus)
    {
        // The box comes up during the click, so it has to be expected before Run.
        boxes->Expect(Box(message, forms::VbExclamation));
        EXPECT_FALSE(Run());
        EXPECT_TRUE(focus.HasFocus()) << focus.Name().toStdString();
    }

    // Declared before the window: members are destroyed in reverse order, so the clock outlives
    // the window that was opened under it.
    core::testing::FixedClock clock{QDateTime(Today, QTime(9, 0))};
    std::unique_ptr<FrmReportOptions> window;
};

// The rows go in unsorted and cover the awkward descriptions: an empty one, a missing one, one
// with an apostrophe, and two that differ only in case.
TEST_F(ReportWindowsTest, BadgesByEitherKeyInTheKeysOrder)
{
    for (const auto &[no, desc] : std::vector<std::pair<QString, QString>>{
             {"B10", "Gate"}, {"B2", "Lobby"}, {"B1", ""}, {"B3", "O'Brien escort"}, {"B9", "gate"}})
        desk::testing::BadgeRow(no, desc).Set("badge_date", Today).Insert();
    Row("Badge").Set("badge_no", "B5").Insert(); // no description at all
    Open(BadgeWindow());
    EXPECT_EQ(window->Caption(), "Badge Report");
    EXPECT_EQ(window->keyCombo.Name(), "badgecombo");
    Refused("Please Select your option!", window->keyCombo);

    Key("Badge Number");
    // Text order compares character by character, so B10 comes before B2 because 1 is less than 2
    // in the second place.
    EXPECT_EQ(Values(), QStringList({"B1", "B10", "B2", "B3", "B5", "B9"}));
    std::optional<Shown> all = Run();
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->owned);
    EXPECT_EQ(all->layout.caption, "BadgeNumber");
    EXPECT_EQ(Column(all->layout, "txtBadge_no"), QStringList({"B1", "B10", "B2", "B3", "B5", "B9"}));
    // Day first: 10 March, not 3 October.
    EXPECT_EQ(Column(all->layout, "txtBadge_date").first(), "10/03/2026");

    // Codes are text: 1 to 2 takes in 10 but not 3.
    Range("B1", "B2");
    EXPECT_EQ(Column(Run()->layout, "txtBadge_no"), QStringList({"B1", "B10", "B2"}));
    // The numbers rise, but as text B9 comes after B10, so the range is reversed and refused.
    Range("B9", "B10");
    Refused("Invalid Range!", window->ComboTo);

    // A new key refills the lists and forgets the values chosen.
    Key("Badge Description");
    // One of the two spellings of a case-blind duplicate; no empty value.
    ASSERT_EQ(Values().size(), 3);
    // Either spelling may be the one kept, so the comparison ignores case.
    EXPECT_EQ(Values()[0].toLower(), "gate");
    EXPECT_EQ(Values().mid(1), QStringList({"Lobby", "O'Brien escort"}));
    // The range option is still chosen from the ranges above, so the emptied ComboFrom is what OK
    // objects to.
    Refused("Please Select Value!", window->ComboFrom);
    // The apostrophe in the upper limit has to reach the query as plain text; B3 in the result
    // shows that it does.
    Range("Lobby", "O'Brien escort");
    std::optional<Shown> range = Run();
    EXPECT_EQ(range->layout.caption, "DataReport2");
    EXPECT_EQ(Column(range->layout, "txtBadge_no"), QStringList({"B2", "B3"}));
    // A pair the case-blind order reads reversed would list nothing.
    Range("Lobby", Values()[0]);
    Refused("Invalid Range!", window->ComboTo);

    // "All" lists the rows without a description too, first.
    window->Option1.SetValue(true);
    const QStringList byDescription = Column(Run()->layout, "txtBadge_no");
    ASSERT_EQ(byDescription.size(), 6);
    // Places 2 and 3 belong to B10 and B9, whose descriptions are equal when case is ignored.
    // Their order is not fixed, so only the two rows before them and the two after are compared.
    EXPECT_EQ(byDescription.mid(0, 2), QStringList({"B5", "B1"}));
    EXPECT_EQ(byDescription.mid(4), QStringList({"B2", "B3"}));
}

// The flag divides the appointments: the plain window offers those with "F" and the history window
// those with "T", so Kok turns up only in the second. The row with an empty name is in the table
// but must not appear among the values.
TEST_F(ReportWindowsTest, AppointmentsOfEachWindowByTheDayRange)
{
    const auto appointment = [](const QString &name, const QString &flag, const QDate &day) {
        Row("Appointment")
            .Set("Name", name)
            .Set("Company", "Acme")
            .Set("Flag", flag)
            .Set("DATEIN", day)
            .Set("timein", QTime(10, 0))
            .Set("PersonToVisit", "Host")
            .Insert();
    };
    appointment("Lee", "F", Today);
    appointment("Ang", "F", Today.addDays(1));
    appointment("Kok", "T", Today);
    appointment("", "F", Today);
    Open(AppointmentWindow(false));
    Key("Name");
    EXPECT_EQ(Values(), QStringList({"Ang", "Lee"}));
    Key("Date Appointment");
    // With a date key the range is asked for with the day pickers, which take the place of the
    // combos.
    window->Option2.SetValue(true);
    EXPECT_TRUE(window->DTPFrom.Visible());
    EXPECT_FALSE(window->ComboFrom.Visible());
    // Moves only the start to tomorrow. The end still lies before it, so the range is reversed
    // until DTPTo follows.
    window->DTPFrom.SetValue(Today.addDays(1));
    Refused("Invalid Range!", window->DTPTo);
    window->DTPTo.SetValue(Today.addDays(1));
    std::optional<Shown> shown = Run();
    ASSERT_TRUE(shown);
    // Unlike the badge report, this preview is not a child of the option window.
    EXPECT_FALSE(shown->owned);
    EXPECT_EQ(Column(shown->layout, "txtname"), QStringList({"Ang"}));
    EXPECT_EQ(Column(shown->layout, "txtPerson"), QStringList({"Host"}));

    Open(AppointmentWindow(true));
    // The space at the end is part of the caption and of the comparison.
    EXPECT_EQ(window->Caption(), "Appointment History Report ");
    Key("Name");
    EXPECT_EQ(Values(), QStringList({"Kok"}));
}

// PURGE divides the entries: the first window lists those without it, the second those with "Y".
// A1 has one of each kind, so a window that ignored the mark would list A1 twice.
TEST_F(ReportWindowsTest, BlackListEntriesOfEachWindowJoinedWithTheirVisitors)
{
    desk::testing::MasterRow("A1", "Ali").Set("Company", "Acme").Insert();
    desk::testing::MasterRow("B2", "Bala").Set("Company", "").Insert();
    desk::testing::BlackListedRow("A1").Set("KeyedBy", "ADMIN").Set("Action", "Barred").Insert();
    desk::testing::BlackListedRow("B2").Set("PURGE", "Y").Insert();
    desk::testing::BlackListedRow("A1").Set("PURGE", "Y").Set("dateblk", QDate(2025, 1, 2)).Insert();
    desk::testing::BlackListedRow("Z9").Insert(); // no visitor: never listed
    Open(BlackListWindow(false));
    EXPECT_EQ(window->DTPFrom.MinDate(), QDate(2000, 1, 1));
    Key("Identification Number");
    // The values come from the black list itself, so Z9 is offered here although the report, which
    // needs a matching visitor, leaves it out.
    EXPECT_EQ(Values(), QStringList({"A1", "Z9"}));
    Key("Company");
    // B2's company is empty and Z9 has no visitor to take one from, which leaves a single value.
    EXPECT_EQ(Values(), QStringList({"Acme"}));
    Key("Name");
    std::optional<Shown> byName = Run();
    EXPECT_EQ(Column(byName->layout, "txtid"), QStringList({"A1"}));
    EXPECT_EQ(Column(byName->layout, "txtkeyedby"), QStringList({"ADMIN"}));
    EXPECT_EQ(Column(byName->layout, "txtaction"), QStringList({"Barred"}));

    Open(BlackListWindow(true));
    Key("Date");
    std::optional<Shown> byDate = Run();
    // A1's purged entry is dated 2 January 2025 and comes before B2's, so the order here is by
    // date.
    EXPECT_EQ(Column(byDate->layout, "txtid"), QStringList({"A1", "B2"}));
    EXPECT_EQ(Column(byDate->layout, "txtdate").first(), report::FormatValue(QDate(2025, 1, 2), ""));
    // Column would give an entry per row even for empty texts, so this shows that the window's
    // design has no such item at all.
    EXPECT_TRUE(Column(byDate->layout, "txtkeyedby").isEmpty());
    EXPECT_EQ(Column(byDate->layout, "txttime").first(), "8:00 AM");
}

// Adds two categories, two visitors and four finished visits, each visit there for a reason. A1's
// first visit begins and ends today, B2's began yesterday and ends today, A1's second lies two
// days back, outside the ranges used, and Z9's has no visitor record. The reports that join
// visitors drop Z9, while the summary still counts it.
class RegistrationReportTest : public ReportWindowsTest {
protected:
    void SetUp() override
    {
        // An override replaces the base's set-up, so it has to be called, and before the rows are
        // inserted.
        ReportWindowsTest::SetUp();
        desk::testing::VisitorCategoryRow("VISITOR").Insert();
        // The leading space is deliberate data: the category list must offer "VENDOR" without it,
        // and that has to match the visit stored as "VENDOR".
        desk::testing::VisitorCategoryRow(" VENDOR").Insert();
        // The visitor's company differs from the one given with the visit below, so a test can
        // tell which of the two a report used.
        desk::testing::MasterRow("A1", "Ali").Set("Company", "Master Co").Set("contact", "012").Insert();
        desk::testing::MasterRow("B2", "Bala").Set("Company", "Beta").Insert();
        Visit("A1", Today, Today, "VISITOR", "Visit Co");
        Visit("B2", Today.addDays(-1), Today, "VENDOR", "Beta");
        Visit("A1", Today.addDays(-2), Today.addDays(-2), "VISITOR", "Old");
        Visit("Z9", Today, Today, "VISITOR", "Nobody");
    }
    static void Visit(const QString &id, const QDate &in, const QDate &out, const QString &cat, const QString &company)
    {
        desk::testing::RegistrationOutRow(id, in, out)
            .Set("Cat", cat)
            .Set("CompanyName", company)
            .Set("Badge", "V1")
            .Insert();
    }
};

TEST_F(RegistrationReportTest, OutReportsByTheirDaysCategoryAndKey)
{
    Open(RegistrationWindow(RegistrationList::Out));
    // The two categories come after one other entry at index 0.
    EXPECT_EQ(window->cboCategory.ListCount(), 3);
    EXPECT_EQ(window->cboCategory.List(1), "VENDOR");
    // The start is moved past the end, which still stands on an earlier day.
    window->DTPFrom.SetValue(Today.addDays(1));
    Refused("Invalid Date Range!", window->DTPTo);
    window->DTPFrom.SetValue(Today);

    // No key: the date-ordered design, the company recorded with the visit.
    std::optional<Shown> shown = Run();
    EXPECT_EQ(shown->layout.caption, "Registration Out Report");
    // B2 checked in yesterday and A1 today, so B2 comes first. The range here goes by the day out,
    // or B2 would be missing.
    EXPECT_EQ(Column(shown->layout, "txtid"), QStringList({"B2", "A1"}));
    EXPECT_EQ(Column(shown->layout, "txtcompany"), QStringList({"Beta", "Visit Co"}));
    EXPECT_EQ(Column(shown->layout, "lblexceptional").first(), "");

    // Index 2 is "VISITOR". Z9's visit has that category too, but without a visitor record it
    // stays out.
    window->cboCategory.SetListIndex(2);
    EXPECT_EQ(Column(Run()->layout, "txtid"), QStringList({"A1"}));
    window->cboCategory.SetListIndex(0);

    // "Range" asks for a key; "All" clears a chosen one.
    boxes->Expect(Box("Please Select your option!", forms::VbExclamation));
    window->Option2.SetValue(true);
    // OK refuses with a box of its own, whose text differs from the one above only in its
    // capitals.
    Refused("Please select your Option!", window->keyCombo);
    Key("Company");
    EXPECT_EQ(Values(), QStringList({"Beta", "Master Co"}));
    window->ComboFrom.SetText("Master Co");
    window->ComboTo.SetText("Master Co");
    // The range is matched against the visitor's company, "Master Co", while the report prints the
    // one kept with the visit, "Visit Co".
    EXPECT_EQ(Column(Run()->layout, "txtcompany"), QStringList({"Visit Co"}));
    window->Option1.SetValue(true);
    EXPECT_EQ(window->keyCombo.Text(), "");
    // With the key cleared, the heading names the date order that the report falls back to.
    EXPECT_EQ(Run()->layout.pages.front().Named("Label8").front()->text, "Printed By: Date In");
}

TEST_F(RegistrationReportTest, TheExceptionalReportSaysSoOnEveryPage)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // Forty visits fill more than one page, which the checks on every page need. The number is
    // padded to two digits, so 7 gives "p07".
    for (int i = 0; i < 40; ++i)
        desk::testing::RegistrationOutRow(QStringLiteral("A1"), Today, Today.addDays(1))
            .Set("Purpose", QString("p%1").arg(i, 2, 10, QChar('0')))
            .Insert();
    Open(RegistrationWindow(RegistrationList::Exceptional));
    // B2 checked in yesterday, so the range has to begin there to take that visit in.
    window->DTPFrom.SetValue(Today.addDays(-1));
    Key("Name");
    std::optional<Shown> shown = Run();
    ASSERT_TRUE(shown);
    ASSERT_GT(shown->layout.pages.size(), 1u);
    // The form feed after the last page leaves an empty part at the end, which is skipped so that
    // the parts and the pages can be counted against each other.
    const QStringList pages = PdfText(shown->layout, File("exceptional.pdf")).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), qsizetype(shown->layout.pages.size()));
    for (const QString &page : pages) {
        EXPECT_TRUE(page.contains("Registration Out Report"));
        EXPECT_TRUE(page.contains("(Exceptional)"));
        EXPECT_TRUE(page.contains("Printed By: Name"));
        EXPECT_TRUE(page.contains("Purpose Of Visit"));
    }
    // Only the visits checked out on another day than their check-in: A1's
    // forty, then B2's, by name.
    const QStringList ids = Column(shown->layout, "txtname");
    EXPECT_EQ(ids.size(), 41);
    EXPECT_EQ(ids.first(), "Ali");
    EXPECT_EQ(ids.last(), "Bala");
}

TEST_F(RegistrationReportTest, TheSummaryCountsByBandAndReusesItsDesign)
{
    // These visits are still open. Midnight is minute 0 and goes to the last band; 08:01 is minute
    // 481, and (481 - 1) / 240 = 2 is the band of txt_countb. C3 came five days ago, before the
    // range, and is counted nowhere.
    desk::testing::RegistrationRow("A1", "V2", Today, QTime(0, 0)).Insert();
    desk::testing::RegistrationRow("B2", "V3", Today, QTime(8, 1)).Insert();
    desk::testing::RegistrationRow("C3", "V4", Today.addDays(-5), QTime(8, 1)).Insert();
    Open(SummaryWindow());
    window->DTPFrom.SetValue(Today.addDays(-1));
    // The second run must give the same figures; counts left over from the first would turn the
    // open total of 2 into 4.
    for (int run = 0; run < 2; ++run) {
        std::optional<Shown> shown = Run();
        ASSERT_TRUE(shown);
        const report::Page &page = shown->layout.pages.front();
        const auto count = [&](const char *label) { return page.Named(label).front()->text; };
        EXPECT_EQ(count("txt_counte"), "1"); // midnight
        EXPECT_EQ(count("txt_countb"), "1");
        EXPECT_EQ(count("txt_countin"), "2");
        // 17:00 is minute 1020, and (1020 - 1) / 240 = 4 is the band whose finished visits go to
        // txt_countd1.
        EXPECT_EQ(count("txt_countd1"), "3"); // the three finished visits checked in from yesterday, out at 17:00
        EXPECT_EQ(count("txt_countout"), "3");
        EXPECT_EQ(count("txt_counttotal"), "5");
        EXPECT_EQ(count("txtdatefrom"), "09 Mar 2026");
    }
}

TEST_F(ReportWindowsTest, AFailedQueryShowsTheErrorAndTheWindowGoesOn)
{
    Open(DeptWindow());
    Key("Department Code");
    {
        // Armed after the key is chosen, so the failure hits the run itself, and ended with this
        // block, so the run after it can succeed.
        db::testing::FailNthCall fail(1);
        boxes->Expect(desk::testing::InjectedFailureBox());
        // The preview opened before the query, and closes on its error.
        const std::optional<Shown> failed = Run();
        ASSERT_TRUE(failed);
        EXPECT_TRUE(failed->layout.pages.empty());
    }
    EXPECT_TRUE(window->IsLoaded());
    EXPECT_TRUE(Run());
}

// From Enter on, a run shows: its preview opens before the rows are read
// and says so, and closed there it reads nothing, the window going on.
TEST_F(ReportWindowsTest, ThePreviewOpensBeforeTheRowsAreReadAndStopsThere)
{
    desk::testing::Row("Department").Set("dept_code", "ADM").Set("dept_date", Today).Insert();
    // The setups are kept as functions and called in the loop, so each window is set up only when
    // its turn comes.
    const struct {
        std::function<OptionWindowSetup()> setup;
        const char *key;
    } cases[] = {
        {DeptWindow, "Department Code"},
        {[] { return RegistrationWindow(RegistrationList::Out); }, ""},
        {SummaryWindow, ""},
    };
    for (const auto &c : cases) {
        Open(c.setup());
        SCOPED_TRACE(window->Name().toStdString());
        Key(c.key);
        bool reading = false;
        QString said;
        // The first query from here on would fail.
        db::testing::FailNthCall fail(1);
        {
            forms::testing::ScriptedWindows previews;
            previews.On<report::Preview>([&](report::Preview &p) {
                reading = p.Reading();
                said = p.lblPage.Caption();
                // Closes the preview from inside its own handler, before the first row is asked
                // for.
                Click(p.cmdClose);
            });
            Click(window->CmdOK);
        }
        EXPECT_TRUE(reading);
        EXPECT_EQ(said, "Reading...");
        // The armed failure is still unused, which proves that no database call was made after OK.
        EXPECT_FALSE(fail.Fired());
        EXPECT_TRUE(window->IsLoaded());
    }
}

// Closed while its query runs, the preview cancels it in the database: it
// closes at once, no error box shows, and the window goes on as after a
// cancel. Half a million departments take the query seconds to read.
TEST_F(ReportWindowsTest, ClosingThePreviewWhileTheRowsAreReadCancelsTheQuery)
{
    // One recursive statement makes the codes D1 to D500000 inside the database, which spares half
    // a million separate inserts.
    DbConnection().Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500000) "
                           "INSERT INTO Department (dept_code, dept_desc, dept_date) "
                           "SELECT 'D' || i, 'Department ' || i, ? FROM n",
                           {Today});
    Open(DeptWindow());
    Key("Department Code");
    bool reading = false;
    QElapsedTimer closing;
    {
        forms::testing::ScriptedWindows previews;
        previews.On<report::Preview>([&](report::Preview &p) {
            // The query well under way, the preview answering meanwhile.
            QElapsedTimer shown;
            // Events are processed for half a second, so the preview stays responsive while the
            // query runs. The query must take longer than this, so the number of rows and this
            // wait belong together.
            shown.start();
            while (shown.elapsed() < 500)
                QApplication::processEvents();
            reading = p.Reading() && p.lblPage.Caption() == "Reading...";
            // Started just before the click on close and read after the OK click has returned, so
            // the time covers the whole way back out of the run.
            closing.start();
            Click(p.cmdClose);
        });
        Click(window->CmdOK);
    }
    EXPECT_TRUE(reading);
    EXPECT_LT(closing.elapsed(), 2000);
    EXPECT_TRUE(window->IsLoaded());
    // The connection still answers after the cancel, and no row was lost.
    EXPECT_EQ(DbConnection().ExecuteScalar("SELECT count(*) FROM Department").ToLong(), 500000);
}

// Every option window: Enter presses OK, from a list as from a picker,
// Escape closes it, and its text is in the desk's one font.
TEST_F(ReportWindowsTest, EveryOptionWindowTakesEnterAndEscapeInTheDesksFont)
{
    // refuses: OK with nothing chosen asks for the key; the registration
    // windows and the summary run on their day range alone.
    const struct {
        std::function<OptionWindowSetup()> setup;
        bool refuses;
    } cases[] = {
        {BadgeWindow, true},
        {DeptWindow, true},
        {[] { return AppointmentWindow(false); }, true},
        {[] { return AppointmentWindow(true); }, true},
        {[] { return BlackListWindow(false); }, true},
        {[] { return BlackListWindow(true); }, true},
        {[] { return RegistrationWindow(RegistrationList::In); }, false},
        {[] { return RegistrationWindow(RegistrationList::Out); }, false},
        {[] { return RegistrationWindow(RegistrationList::Exceptional); }, false},
        {SummaryWindow, false},
    };
    for (const auto &c : cases) {
        Open(c.setup());
        SCOPED_TRACE(window->Name().toStdString());
        EXPECT_EQ(window->font().pixelSize(), forms::DefaultFont().pixelSize());
        EXPECT_EQ(window->font().bold(), forms::DefaultFont().bold());
        // The two controls have different types, so both are cast to their common base for the
        // choice. The picker is taken when it is showing, otherwise the key list.
        forms::Control &first = window->DTPFrom.Visible() ? static_cast<forms::Control &>(window->DTPFrom)
                                                          : static_cast<forms::Control &>(window->keyCombo);
        first.SetFocus();
        if (c.refuses)
            boxes->Expect(Box(QStringLiteral("Please Select your option!"), forms::VbExclamation));
        bool previewed = false;
        {
            forms::testing::ScriptedWindows previews;
            previews.On<report::Preview>([&](report::Preview &) { previewed = true; });
            forms::testing::PressKey(*window, Qt::Key_Return);
        }
        // A window answers Enter in one way only: the box and no preview, or a preview.
        EXPECT_EQ(previewed, !c.refuses);
        // Stops here if Enter closed the window, since the Escape check below would then prove
        // nothing.
        ASSERT_TRUE(window->IsLoaded());
        forms::testing::PressKey(*window, Qt::Key_Escape);
        EXPECT_FALSE(window->IsLoaded());
    }
}

} // namespace
} // namespace desk::reports
