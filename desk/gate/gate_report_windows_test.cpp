/*
 * Drives the gate's report windows as a user would, against rows inserted by each test, and checks
 * what the previews print. A test adds its rows, shows a window, and calls Run, which presses OK
 * and hands back the layout of the preview that opened. Texts then lists what the boxes of one
 * name printed, Overlaps finds texts printed over each other, and PdfPages reads the exported PDF
 * back through pdftotext. The last test makes the database fail, to see that the windows stay open
 * and that the shared design and command let go of their rows.
 */
#include "desk/gate/gate_report_data.h"
#include "desk/gate/gate_report_designs.h"
#include "desk/gate/gate_report_goods.h"
#include "desk/gate/gate_report_vehicles.h"
#include "desk/gate/gate_report_windows.h"

#include "desk/gate/gate_test_support.h"
#include "desk/testing/rows.h"

#include "desk/common/window_catalog.h"
#include "platform/core/testing/error_of.h"
#include "platform/db/errors.h"
#include "platform/db/fault.h"
#include "platform/report/preview.h"
#include "platform/report/render.h"

#include <QProcess>
#include <QRegularExpression>

namespace desk::gate {
namespace {

using core::testing::ErrorOf;
using desk::testing::AddDeclaration;
using desk::testing::AddDeclaredLine;
using desk::testing::AddRelease;
using desk::testing::AddReleasedLine;
using desk::testing::Box;
using desk::testing::Row;
using forms::testing::Click;
using forms::testing::PickDate;

// The windows open with Monday in both pickers, so a run without picking a date covers Monday
// alone. Sunday and Tuesday serve as the days just outside it.
const QDate Sunday(2026, 1, 4), Monday(2026, 1, 5), Tuesday(2026, 1, 6);

// Lists the texts in page order. A box that printed blank still adds an empty string, so the
// positions in lists of different boxes can be compared; an empty list means that no such box was
// printed at all.
QStringList Texts(const report::Layout &layout, const QString &name)
{
    QStringList texts;
    for (const report::Page &page : layout.pages)
        for (const report::Item *item : page.Named(name))
            texts << item->text;
    return texts;
}

// Pairs of printed texts on one page whose boxes overlap.
QStringList Overlaps(const report::Layout &layout)
{
    QStringList found;
    for (const report::Page &page : layout.pages) {
        std::vector<const report::Item *> printed;
        // Items without text are left out, since only text over text counts as a fault here.
        for (const report::Item &item : page.items)
            if (!item.text.isEmpty())
                printed.push_back(&item);
        // Starting j after i compares each pair once and no item with itself: three texts give
        // three comparisons.
        for (size_t i = 0; i < printed.size(); ++i)
            for (size_t j = i + 1; j < printed.size(); ++j)
                if (printed[i]->rect.intersects(printed[j]->rect))
                    found << printed[i]->name + "/" + printed[j]->name;
    }
    return found;
}

// The text of each page of the layout's PDF.
QStringList PdfPages(const report::Layout &layout, const QString &path)
{
    report::ExportPdf(layout, path);
    QProcess p;
    // The -layout option keeps texts that stand side by side on one output line, which the tests
    // need to find a label and its value together.
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished();
    // pdftotext ends each page with a form feed, so two pages split into three pieces, the last
    // one empty. That piece is dropped to make the list as long as the PDF has pages. If pdftotext
    // gives no output, the list comes back empty and the callers' page counts fail.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

class GateReportTest : public desk::testing::GateWindowTest {
protected:
    void SetUp() override
    {
        GateWindowTest::SetUp();
        // MakeWindow and HasWindow look windows up by name, so the names must be registered before
        // a test body runs.
        RegisterGateReportWindows();
    }
    // Presses OK; the preview's layout, or none when no preview opened.
    std::optional<report::Layout> Run(forms::CommandButton &ok)
    {
        std::optional<report::Layout> shown;
        windows.On<report::Preview>([&](report::Preview &p) {
            // The preview must belong to the window whose button was pressed, not to another one
            // that is open.
            EXPECT_EQ(p.parentWidget(), ok.widget()->window());
            shown = p.layout();
        });
        // The result is read straight after the click, which relies on OK not returning until the
        // preview has been handled.
        Click(ok);
        return shown;
    }
};

TEST_F(GateReportTest, GoodsWindowsOpenOnTodayWithTheirCaptions)
{
    const struct {
        const char *name;
        const char *caption;
        const char *check;
        const char *checkCaption;
    } cases[] = {
        {"frmReportItemDeclaration", "Item Declaration Report", "chkItemNotOut",
         "Show Only Item Declared but NOT Taken Out"},
        {"frmReportPropertyRelease", "Property Release Report", "chkPropertyNotRtn",
         "Show Only Property Release that is NOT Returned"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<forms::Window> made = MakeWindow(c.name);
        // The cast is to a reference, so a name registered for some other kind of window throws
        // here instead of going on with a null pointer.
        auto &window = dynamic_cast<GoodsReportWindow &>(*made);
        window.Show();
        EXPECT_EQ(window.Caption(), c.caption);
        EXPECT_EQ(window.chkOpenOnly.Name(), c.check);
        EXPECT_EQ(window.chkOpenOnly.Caption(), c.checkCaption);
        EXPECT_EQ(window.chkOpenOnly.Value(), 0);
        EXPECT_EQ(window.DTPFrom.Value(), Monday);
        EXPECT_EQ(window.DTPTo.Value(), Monday);
        EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(window), QStringList());
    }
    // These two are not GoodsReportWindows, so the loop above cannot take them; here only their
    // registration is checked.
    for (const char *name : {"frmVehicleType", "frmReportVehicleRegistration"})
        EXPECT_TRUE(HasWindow(name)) << name;
}

TEST_F(GateReportTest, ItemReportPrintsEachDeclarationOfTheRangeWithItsLines)
{
    const qint64 first = AddDeclaration("850101015555", true, Monday, "Acme", "Tan");
    AddDeclaredLine(first, 1, true);
    AddDeclaredLine(first, 2);
    // The long company and person names are there to wrap, so that the Overlaps check below has
    // something to catch.
    const qint64 wrapped = AddDeclaration("900202026666", false, Monday, "Borneo Logistics and Haulage Sdn Bhd",
                                          "Muhammad Abdul Rahman bin Ismail Al-Haj Abdullah Sulaiman");
    AddDeclaredLine(wrapped, 1);
    // Declared the day before the range, so it must not appear in either report.
    AddDeclaredLine(AddDeclaration("SUNDAY", false, Sunday), 1);
    // A staff declaration with no lines. The full report still prints its header, with the
    // employee number shown and the identification number left blank.
    Row("ItemDeclaration_Master")
        .Set("IDNo", "STAFF")
        .Set("EmployeeNo", "E77")
        .Set("DateIn", Monday)
        .Set("TimeIn", QTime(9, 0))
        .Set("FlagOut", false)
        .Insert();

    frmReportItemDeclaration window;
    window.Show();
    const std::optional<report::Layout> all = Run(window.cmdOK);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->caption, "Item Declaration Report");
    EXPECT_EQ(Texts(*all, "txtIDNo"), QStringList({"850101015555", "900202026666", ""}));
    EXPECT_EQ(Texts(*all, "txtEmployeeNo"), QStringList({"", "", "E77"})); // over the visitor's number
    EXPECT_EQ(Texts(*all, "txtModel"), QStringList({"M1", "M2", "M1"}));
    EXPECT_EQ(Texts(*all, "txtItemDateOut"), QStringList({"05 Jan 2026", "", ""}));
    EXPECT_EQ(Texts(*all, "txtItemTimeOut"), QStringList({"05:00 PM", "", ""}));
    EXPECT_EQ(Texts(*all, "lblPrintedBy"), QStringList({"Printed By: Date"}));
    EXPECT_EQ(Overlaps(*all), QStringList());

    window.chkOpenOnly.SetValue(1);
    const std::optional<report::Layout> open = Run(window.cmdOK);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->caption, "Item Declaration (NOT Taken Out) Report");
    EXPECT_EQ(Texts(*open, "txtIDNo"), QStringList({"850101015555", "900202026666"}));
    EXPECT_EQ(Texts(*open, "txtModel"), QStringList({"M2", "M1"}));
    // The list is empty, not filled with blanks: this design prints no such box.
    EXPECT_TRUE(Texts(*open, "txtItemDateOut").isEmpty());
}

TEST_F(GateReportTest, PropertyReportsPrintTheReleasesOfTheRange)
{
    const qint64 release = AddRelease("B1", "E1", Monday);
    AddReleasedLine(release, 1, true, true);
    AddReleasedLine(release, 2, true);
    AddReleasedLine(release, 3, false);
    const qint64 nothingDue = AddRelease("B2", "E2", Tuesday);
    AddReleasedLine(nothingDue, 1, false);

    frmReportPropertyRelease window;
    window.Show();
    // From stays on Monday, so the range now takes in both releases.
    PickDate(window.DTPTo, Tuesday);
    const std::optional<report::Layout> all = Run(window.cmdOK);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->caption, "Property Release Report");
    EXPECT_EQ(Texts(*all, "txtBearerIDNo"), QStringList({"B1", "B2"}));
    EXPECT_EQ(Texts(*all, "txtLineNo"), QStringList({"1", "2", "3", "1"}));
    EXPECT_EQ(Texts(*all, "txtPRReturnDate"), QStringList({"05 Jan 2026", "", "", ""}));
    EXPECT_EQ(Texts(*all, "txtExpectedReturnDate"), QStringList({"12 Jan 2026", "12 Jan 2026", "", ""}));
    // The column headings print once for each release, hence twice here.
    EXPECT_EQ(Texts(*all, "lblHeadPRReturnDate"), QStringList({"Actual Return Date Time", "Actual Return Date Time"}));
    EXPECT_EQ(Overlaps(*all), QStringList());

    window.chkOpenOnly.SetValue(1);
    const std::optional<report::Layout> open = Run(window.cmdOK);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->caption, "Property Release (Not Returned) Report");
    // B2 has nothing due back, so the whole release disappears, header included.
    EXPECT_EQ(Texts(*open, "txtBearerIDNo"), QStringList({"B1"}));
    EXPECT_EQ(Texts(*open, "txtLineNo"), QStringList({"2"}));
}

TEST_F(GateReportTest, AReversedRangeIsRefusedAndAnEmptyOnePrintsItsHeader)
{
    frmReportItemDeclaration goods;
    frmReportVehicleRegistration vehicles;
    goods.Show();
    vehicles.Show();
    const struct {
        forms::DatePicker &from, &to;
        forms::CommandButton &ok;
    } windowsOf[] = {{goods.DTPFrom, goods.DTPTo, goods.cmdOK}, {vehicles.DTPFrom, vehicles.DTPTo, vehicles.cmdOK}};
    for (const auto &w : windowsOf) {
        // To still shows Monday, which makes the range 6 Jan to 5 Jan.
        PickDate(w.from, Tuesday);
        // The expected box has to be announced before the click that raises it.
        boxes->Expect(Box("Invalid Range!", forms::VbExclamation));
        EXPECT_FALSE(Run(w.ok));
        EXPECT_TRUE(w.to.HasFocus());

        PickDate(w.to, Tuesday); // equal is accepted; nothing that day
        const std::optional<report::Layout> empty = Run(w.ok);
        ASSERT_TRUE(empty);
        // With no rows the preview still opens and prints one page, which carries the page header.
        ASSERT_EQ(empty->pages.size(), 1u);
        EXPECT_EQ(Texts(*empty, "lblpage"), QStringList({"Page:"}));
        EXPECT_EQ(Texts(*empty, "lblPageNumber"), QStringList({"1"}));
    }
}

TEST_F(GateReportTest, LongReportHasItsPageHeaderOnEveryPageAndNoGroupAloneAtAFoot)
{
    // The declarations get 1, 2 and 3 lines in turn, 120 lines in all, so that page breaks fall at
    // different places within a group.
    for (int d = 0; d < 60; ++d) {
        // The number is padded to four digits, ID0000 to ID0059, so that text order and number
        // order agree.
        const qint64 id = AddDeclaration(QStringLiteral("ID%1").arg(d, 4, 10, QChar('0')), false, Monday);
        for (int l = 1; l <= 1 + d % 3; ++l)
            AddDeclaredLine(id, l);
    }
    frmReportItemDeclaration window;
    window.Show();
    const std::optional<report::Layout> layout = Run(window.cmdOK);
    ASSERT_TRUE(layout);
    ASSERT_GT(layout->pages.size(), 2u);
    const QStringList pages = PdfPages(*layout, File("items.pdf"));
    ASSERT_EQ(pages.size(), qsizetype(layout->pages.size()));
    QStringList printed;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains("Date Print:")) << p;
        // The closing word boundary keeps page 1 from being satisfied by "Page: 10".
        EXPECT_TRUE(pages[p].contains(QRegularExpression(QStringLiteral("Page:\\s+%1\\b").arg(p + 1)))) << p;
        EXPECT_TRUE(pages[p].contains("Item Declaration Report")) << p;
        EXPECT_TRUE(pages[p].contains("Printed By: Date")) << p;
        for (const QString &line : pages[p].split(u'\n'))
            if (line.contains("Identification #:"))
                printed << line.section("Identification #:", 1).trimmed().section(' ', 0, 0);
    }
    QStringList expected;
    for (int d = 0; d < 60; ++d)
        expected << QStringLiteral("ID%1").arg(d, 4, 10, QChar('0'));
    // Comparing the whole list checks the order and also that no declaration is lost or printed
    // twice across a page break.
    EXPECT_EQ(printed, expected);
    // Each page's last group header has a line under it on the same page.
    for (const report::Page &page : layout->pages) {
        const auto headers = page.Named("txtIDNo");
        const auto lines = page.Named("txtModel");
        ASSERT_FALSE(headers.empty());
        ASSERT_FALSE(lines.empty());
        // Tops grow down the page, so a group header left alone at the foot would lie below the
        // last detail line and fail this.
        EXPECT_LT(headers.back()->rect.top(), lines.back()->rect.top());
    }
}

TEST_F(GateReportTest, VehicleReportPrintsEntriesOrExitsOfTheRange)
{
    // An invalid date leaves that side of the visit unset, so a row can have an entry without an
    // exit, or the reverse.
    const auto vehicle = [](const char *id, const QDate &in, const QDate &out) {
        Row row = desk::testing::VehicleRegistrationRow(id)
                      .Set("Name", QStringLiteral("Driver ") + id)
                      .Set("VehicleNo", "WXY1234")
                      .Set("Remarks", "Delivering pallets to the loading bay at the back "
                                      "of the warehouse");
        if (in.isValid())
            row.Set("Date_In", in).Set("Time_In", QTime(8, 30)).Set("BadgeNo", "V1").Set("KeyedBy_In", "GUARD");
        if (out.isValid())
            row.Set("Date_Out", out).Set("Time_Out", QTime(17, 15)).Set("KeyedBy_Out", "ADMIN");
        row.Insert();
    };
    vehicle("INSIDE", Monday, QDate());
    vehicle("EXITONLY", QDate(), Monday);
    // Entered on Sunday and left on Monday: the In report for Monday must leave it out, while the
    // Out report must show it.
    vehicle("OVERNIGHT", Sunday, Monday);
    vehicle("LATER", Tuesday, Tuesday);

    frmReportVehicleRegistration window;
    window.Show();
    EXPECT_EQ(window.Caption(), "Vehicle Registration Report");
    EXPECT_TRUE(window.optIn.Value());
    EXPECT_EQ(window.DTPFrom.Value(), Monday);
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(window), QStringList());

    const std::optional<report::Layout> in = Run(window.cmdOK);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->caption, "Vehicle Registration In Report");
    // OVERNIGHT came in the day before, LATER the day after, and EXITONLY has no entry date.
    EXPECT_EQ(Texts(*in, "txtIDNo"), QStringList({"INSIDE"}));
    EXPECT_EQ(Texts(*in, "txtDate_In"), QStringList({"05 Jan 2026"}));
    EXPECT_EQ(Texts(*in, "txtTime_In"), QStringList({"08:30 AM"}));
    EXPECT_EQ(Texts(*in, "txtKeyedBy_In"), QStringList({"GUARD"}));
    EXPECT_EQ(Overlaps(*in), QStringList());

    window.optOut.SetValue(true);
    PickDate(window.DTPFrom, Sunday);
    const std::optional<report::Layout> out = Run(window.cmdOK);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->caption, "Vehicle Registration Out Report");
    // The range is now Sunday to Monday. Both vehicles left on Monday; INSIDE has not left, and
    // LATER leaves on Tuesday.
    EXPECT_EQ(Texts(*out, "txtIDNo"), QStringList({"EXITONLY", "OVERNIGHT"}));
    EXPECT_EQ(Texts(*out, "txtDate_Out"), QStringList({"05 Jan 2026", "05 Jan 2026"}));
    EXPECT_EQ(Texts(*out, "txtKeyedBy_Out"), QStringList({"ADMIN", "ADMIN"}));
    EXPECT_EQ(Overlaps(*out), QStringList());
    // The one instance gave its rows back.
    EXPECT_EQ(VehicleRegistrationReport(true).dataSource(), nullptr);

    // Runs the In design a second time over the wider range, which shows that a design used before
    // takes new rows.
    window.optIn.SetValue(true);
    const std::optional<report::Layout> both = Run(window.cmdOK);
    ASSERT_TRUE(both);
    // INSIDE was inserted first but entered on Monday, after OVERNIGHT on Sunday, so the rows
    // follow the entry and not the order of insertion.
    EXPECT_EQ(Texts(*both, "txtIDNo"), QStringList({"OVERNIGHT", "INSIDE"}));
    const QStringList pages = PdfPages(*both, File("vehicles.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QRegularExpression("Page:\\s+1\\b")));
    for (const char *text : {"Print Date:", "Vehicle Registration In Report", "Identification#", "Location",
                             "OVERNIGHT", "INSIDE", "WXY1234"})
        EXPECT_TRUE(pages[0].contains(text)) << text;
}

TEST_F(GateReportTest, ADatabaseErrorShowsTheCommonBoxAndTheWindowStays)
{
    frmReportVehicleRegistration vehicles;
    frmReportPropertyRelease goods;
    vehicles.Show();
    goods.Show();
    for (forms::CommandButton *ok : {&vehicles.cmdOK, &goods.cmdOK}) {
        // Created afresh for each window, so that the first database call of each run is the one
        // that fails.
        db::testing::FailNthCall fail(1);
        boxes->Expect(desk::testing::InjectedFailureBox());
        // The preview opened before the query, and closes on its error.
        const std::optional<report::Layout> failed = Run(*ok);
        // A layout without pages differs from no layout: the preview did open, unlike after a
        // refused range.
        ASSERT_TRUE(failed);
        EXPECT_TRUE(failed->pages.empty());
        EXPECT_TRUE(ok->widget()->window()->isVisible());
    }
    // The error left cmdOK_Click by way of the Binding, whose destructor cleared the design's
    // rows.
    EXPECT_EQ(VehicleRegistrationReport(false).dataSource(), nullptr);
    // Likewise for the goods window: RunReport closed its command on the way out, so asking for
    // the rows raises ObjectClosed.
    EXPECT_EQ(ErrorOf([] { GateDataEnvironment().Commands("PropertryMaster").Rows(); }), db::errors::ObjectClosed);
}

} // namespace
} // namespace desk::gate
