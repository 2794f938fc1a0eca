/*
 * Runs the preview window for real, offscreen, and checks it from inside: a test registers a
 * script for the window, calls ShowPreview, and reads what the script left behind once that call
 * returns. The short listing is laid out in full before its window opens, while the long one is
 * still being laid out, so its tests must pump the event loop to move it on. PDFs written from a
 * long preview are compared with one exported from a layout made at once in SetUp. The choosers
 * for file and printer are replaced by functions, so that no dialog waits for a user. A few tests
 * need no window and check fonts and file names directly.
 */
#include "platform/report/preview.h"

#include "platform/report/render.h"
#include "platform/report/test_support.h"
#include "platform/report/text_font.h"

#include "platform/core/clock.h"
#include "platform/core/runtime_error.h"
#include "platform/forms/testing.h"

#include <QApplication>
#include <QFile>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QWindow>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace report {
namespace {

// The preview (900 x 750 pixels) is wider than the offscreen platform's own
// screen (800 x 800): these tests run on a full HD one, where it can be
// centred over its owner. Set before main() makes the application.
[[maybe_unused]] const bool FullHdScreen = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // The bare name only: a value that already carries its own configfile is kept, as is any other
    // platform the environment asks for.
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" REPORT_TESTDATA "/full_hd_screen.json");
    // The value is not used. The constant is there so that its initialiser runs during static
    // initialisation.
    return true;
}();

using forms::testing::Click;

// A derived fixture may swap `rows_` before it calls this SetUp, which hands the design whatever
// rows are there by then.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test's body, so no test goes on to write
        // into a folder that was not made.
        ASSERT_TRUE(dir_.isValid());
        // The design gets a plain pointer and `rows_` stays the owner: whoever replaces the rows
        // later must set the data source again.
        design_.SetDataSource(rows_.get());
    }

    QString Path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Shows the listing over `owner_` with `script` run against the preview.
    void Show(std::function<void(Preview &)> script)
    {
        // Registered before ShowPreview, which runs it before returning; scripts may therefore
        // capture a test's locals by reference.
        windows_.On<Preview>(std::move(script));
        ShowPreview(design_, &owner_);
    }

    // Reports print the date, so it is fixed: the expected texts hold on any day, and two layouts
    // of the same rows come out alike.
    core::testing::FixedClock clock_{QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7))};
    QTemporaryDir dir_;
    QWidget owner_;
    forms::testing::ScriptedWindows windows_;
    Design design_ = testing::ListingDesign();
    // Fifty rows make two pages, the least that gives the paging buttons something to do.
    std::unique_ptr<testing::TableRows> rows_ = testing::ListingRows(50);
};

TEST_F(PreviewTest, ShowsTheCaptionAndPagesThroughTheReport)
{
    Show([](Preview &p) {
        EXPECT_EQ(p.Caption(), "Triggering Report");
        EXPECT_EQ(p.lblPage.Caption(), "Page 1 of 2");
        EXPECT_FALSE(p.cmdPrevious.Enabled());
        // Named() gives the page's items of that name, here the first of them.
        EXPECT_EQ(p.layout().pages[0].Named("Label3")[0]->text, "18/12/2026"); // the fixed clock
        Click(p.cmdNext);
        // CurrentPage counts from 0 and the caption from 1: index 1 is "Page 2 of 2".
        EXPECT_EQ(p.CurrentPage(), 1);
        EXPECT_EQ(p.lblPage.Caption(), "Page 2 of 2");
        EXPECT_FALSE(p.cmdNext.Enabled());
        EXPECT_FALSE(p.cmdLast.Enabled());
        Click(p.cmdFirst);
        EXPECT_EQ(p.CurrentPage(), 0);

        const QLabel *picture = p.findChild<QLabel *>("picPage");
        // A fatal assertion leaves the script only, not the test: the checks after ShowPreview are
        // still made.
        ASSERT_NE(picture, nullptr);
        // Kept as a number, since the same label is resized by the zoom and would be compared with
        // itself.
        const int width = picture->width();
        Click(p.cmdZoomIn);
        EXPECT_EQ(p.Zoom(), 1.5);
        EXPECT_GT(picture->width(), width);
        // Three clicks down from 1.5 reach 0.5, the lowest zoom, where the button goes off.
        Click(p.cmdZoomOut);
        Click(p.cmdZoomOut);
        Click(p.cmdZoomOut);
        EXPECT_EQ(p.Zoom(), 0.5);
        EXPECT_FALSE(p.cmdZoomOut.Enabled());
        Click(p.cmdClose);
        // Closing unloads the window but does not yet destroy the object, so the script may still
        // ask it.
        EXPECT_FALSE(p.IsLoaded());
    });
    EXPECT_EQ(windows_.Shown(), QStringList({"ReportPreview"}));
}

TEST_F(PreviewTest, ExportAndPrintButtonsWriteTheReport)
{
    Show([this](Preview &p) {
        p.ChoosePdfPath = [this] { return Path("export.pdf"); };
        Click(p.cmdExport);
        p.ChoosePrinter = [this](QPrinter &printer) {
            // The printer writes to a file, so the test needs no device and can read the result
            // back.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(Path("printed.pdf"));
            return true;
        };
        Click(p.cmdPrint);
    });
    for (const char *file : {"export.pdf", "printed.pdf"}) {
        QFile f(Path(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        EXPECT_TRUE(f.read(5).startsWith("%PDF-")) << file;
    }
}

TEST_F(PreviewTest, AnExportPathWithoutTheSuffixGetsIt)
{
    // Only ".pdf" counts as the suffix, in any case: "out.report" keeps its own ending and gets
    // ".pdf" after it, while "Mixed.PDF" is left as it is.
    const struct {
        const char *chosen, *written;
    } cases[] = {{"checkin", "checkin.pdf"}, {"out.report", "out.report.pdf"}, {"Mixed.PDF", "Mixed.PDF"}};
    Show([&](Preview &p) {
        for (const auto &c : cases) {
            p.ChoosePdfPath = [&] { return Path(c.chosen); };
            Click(p.cmdExport);
        }
    });
    QStringList written;
    for (const auto &c : cases)
        written << QString::fromLatin1(c.written);
    written.sort();
    // The whole folder is compared, so a file written under the bare name as well would fail the
    // test. Both lists get the same case-sensitive sort, which puts "Mixed.PDF" first.
    QStringList found = QDir(dir_.path()).entryList(QDir::Files);
    found.sort();
    EXPECT_EQ(found, written);
}

// The glyphs `text` is drawn with in `font`, fallback fonts included: a
// glyph index 0 is the font's box for a letter it lacks.
std::vector<quint32> GlyphsOf(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    // Glyph runs exist only for lines that have been laid out, so one is made although nothing is
    // drawn.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<quint32> glyphs;
    // Fallback splits a text into runs of different fonts, each with its own glyph indexes; the
    // zeros are looked for in all of them.
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes())
            glyphs.push_back(glyph);
    }
    return glyphs;
}

// A company in Chinese letters shows as letters, not boxes: in the desk's
// boxes and labels (the application's font), and on the preview's pages and
// in print (the report's font).
TEST(ChineseLetters, AreDrawnAsLettersOnScreenAndOnTheReportsPages)
{
    const QString company = QStringLiteral("李氏贸易");
    QLabel label(company);
    QLineEdit box(company);
    const struct {
        const char *where;
        QFont font;
    } cases[] = {{"label", label.font()}, {"text box", box.font()}, {"report page", TwipsFont(Font{})}};
    for (const auto &c : cases) {
        const std::vector<quint32> glyphs = GlyphsOf(company, c.font);
        // The count comes first: an empty list would hold no zeros either and pass the next check.
        EXPECT_EQ(glyphs.size(), 4u) << c.where;
        EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), 0u), 0) << c.where;
    }
}

TEST(ProposedPdfName, IsTheCaptionAsAFileName)
{
    // Each of / : ? * < > becomes an underscore, runs of spaces and tabs become one space, and the
    // ends are trimmed: "In/Out: Summary?" gives "In_Out_ Summary_.pdf". An empty caption falls
    // back to "Report", and ".." gets "Report" put before it, which with the suffix makes
    // "Report...pdf".
    const struct {
        QString caption, proposed;
    } cases[] = {{"Visitor Check In Report", "Visitor Check In Report.pdf"},
                 {"In/Out: Summary?", "In_Out_ Summary_.pdf"},
                 {"  Report  of \t* <day> ", "Report of _ _day_.pdf"},
                 {"", "Report.pdf"},
                 {"..", "Report...pdf"}};
    for (const auto &c : cases)
        EXPECT_EQ(ProposedPdfName(c.caption), c.proposed) << c.caption.toStdString();
}

TEST_F(PreviewTest, CancelledDialogsWriteNothing)
{
    Show([](Preview &p) {
        // An empty path and a false return are how the two choosers say that the user cancelled.
        p.ChoosePdfPath = [] { return QString(); };
        p.ChoosePrinter = [](QPrinter &) { return false; };
        Click(p.cmdExport);
        Click(p.cmdPrint);
    });
    EXPECT_TRUE(QDir(dir_.path()).isEmpty());
}

TEST_F(PreviewTest, ExportFailureShowsTheErrorBoxAndKeepsThePreviewOpen)
{
    forms::testing::ExpectedBox box;
    // The folder "missing" does not exist, so the write fails with ENOENT. The reason is taken
    // from strerror, as its wording differs between systems.
    box.text = QStringLiteral("Error No. : 75\nDescription : Path/File access error: '%1' (%2)")
                   .arg(Path("missing/export.pdf"), QString::fromLocal8Bit(std::strerror(ENOENT)));
    box.icon = forms::VbCritical;
    // Set up before the preview is shown, because the box comes up while the script's click is
    // still being handled.
    forms::testing::ScriptedMessageBoxes boxes({box});
    Show([this](Preview &p) {
        p.ChoosePdfPath = [this] { return Path("missing/export.pdf"); };
        Click(p.cmdExport);
        EXPECT_TRUE(p.IsLoaded());
    });
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(PreviewTest, LayoutErrorRaisesBeforeAnyWindowIsShown)
{
    // A column the rows lack fails on the first row laid out, before there is a page to open a
    // window with.
    design_.TextBox("txtid").SetDataField("nocolumn");
    try {
        ShowPreview(design_, &owner_);
        FAIL() << "no error";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), errors::ItemNotFound);
    }
    EXPECT_TRUE(windows_.Shown().isEmpty());
}

// A report long enough to be laid out while its preview is shown.
class LongReportTest : public PreviewTest {
protected:
    void SetUp() override
    {
        // Before the base SetUp, which points the design at `rows_`. The other way round, the
        // design would be left with the 50 rows destroyed here.
        rows_ = testing::ListingRows(Rows);
        PreviewTest::SetUp();
        // The reference for the tests below: the page count and PDF of the same design and rows,
        // laid out without a window.
        const Layout oneShot = LayOut(design_, core::Now());
        Pages = int(oneShot.pages.size());
        ExportPdf(oneShot, Path("one-shot.pdf"));
    }

    // Lets the preview lay out the rest from the event loop, as the user
    // waits; returns the progress bar's values seen on the way.
    static std::vector<int> LetItFinish(Preview &p)
    {
        std::vector<int> values;
        while (p.LayingOut()) {
            // Read before each round of events, so the same value may come several times in a row.
            values.push_back(p.barLayout.Value());
            QApplication::processEvents();
        }
        // The value the bar ends on. It also keeps the list from being empty when nothing was left
        // to lay out, so callers may use back().
        values.push_back(p.barLayout.Value());
        return values;
    }

    // The file's bytes, without the time it was written at.
    QByteArray Pdf(const char *name) const
    {
        QFile f(Path(name));
        // A missing file gives an empty result, and two missing files would compare equal. A test
        // that compares two PDFs relies on the reference having been written.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression stamp(QStringLiteral("/CreationDate \\(D:[^)]*\\)"));
        // Latin-1 maps each byte to one character and back, so the binary parts of the file
        // survive being edited as text.
        return QString::fromLatin1(f.readAll()).remove(stamp).toLatin1();
    }

    void ExportAs(Preview &p, const char *name)
    {
        // The preview keeps this function after ExportAs has returned, so `name` is captured by
        // value.
        p.ChoosePdfPath = [this, name] { return Path(name); };
        Click(p.cmdExport);
    }

    void PrintAs(Preview &p, const char *name)
    {
        p.ChoosePrinter = [this, name](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(Path(name));
            return true;
        };
        Click(p.cmdPrint);
    }

    // Also the progress bar's maximum: the bar counts rows, not pages.
    static constexpr int Rows = 5000;
    int Pages = 0; // as laid out at once
};

TEST_F(LongReportTest, OpensOnItsFirstPageAndFillsInTheTotalWhenLaidOut)
{
    // Guards the premise of the test: a short report could be finished before the script gets to
    // look.
    ASSERT_GT(Pages, 100);
    Show([this](Preview &p) {
        ASSERT_TRUE(p.LayingOut());
        EXPECT_GE(p.PageCount(), 1);
        EXPECT_LT(p.PageCount(), Pages);
        EXPECT_EQ(p.CurrentPage(), 0);
        EXPECT_TRUE(p.barLayout.Visible());
        EXPECT_EQ(p.barLayout.Max(), Rows);
        EXPECT_EQ(p.PageShown().Named("Label1")[0]->text, "1 of ?");
        // The total is the report's, not the pages laid out so far: not known yet.
        EXPECT_EQ(p.lblPage.Caption(), "Page 1 of ?");
        // Last goes to the last page there is so far and does not wait for the rest: with 7 pages
        // laid out it shows index 6, captioned "Page 7 of ?".
        Click(p.cmdLast);
        const int lastSoFar = p.CurrentPage();
        EXPECT_EQ(lastSoFar, p.PageCount() - 1);
        EXPECT_EQ(p.lblPage.Caption(), QStringLiteral("Page %1 of ?").arg(lastSoFar + 1));
        EXPECT_EQ(p.PageShown().Named("Label1")[0]->text, QStringLiteral("%1 of ?").arg(lastSoFar + 1));
        // Back to the first page, which the captions below expect to be still shown when the
        // layout ends.
        Click(p.cmdFirst);

        const std::vector<int> values = LetItFinish(p);
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        // More than two different values, so the bar moved on the way and did not jump from its
        // start to its end.
        EXPECT_GT(std::set<int>(values.begin(), values.end()).size(), 2u);
        EXPECT_EQ(values.back(), Rows);
        EXPECT_FALSE(p.barLayout.Visible());
        EXPECT_EQ(p.PageCount(), Pages);
        EXPECT_EQ(p.lblPage.Caption(), QStringLiteral("Page 1 of %1").arg(Pages));
        // This page was laid out with "?" for the total; the number is filled in once it is known.
        EXPECT_EQ(p.PageShown().Named("Label1")[0]->text, QStringLiteral("1 of %1").arg(Pages));
        EXPECT_EQ(p.PageShown().Named("txtid")[0]->text, "ID0001");

        ExportAs(p, "exported.pdf");
        PrintAs(p, "printed.pdf");
    });
    // Checked apart from the comparison below, which two unreadable files would pass.
    EXPECT_FALSE(Pdf("exported.pdf").isEmpty());
    EXPECT_EQ(Pdf("exported.pdf"), Pdf("one-shot.pdf"));
    // Only the file's signature is checked: printing scales the pages to the printer's resolution,
    // so its bytes need not match the export's.
    EXPECT_TRUE(Pdf("printed.pdf").startsWith("%PDF-"));
}

// Print and Export PDF pressed while the report is still laid out write
// the whole report, as a report laid out at once.
TEST_F(LongReportTest, PrintAndExportLayOutTheRestFirst)
{
    // One script serves both previews below; this flag tells it which button to press.
    bool print = false;
    windows_.On<Preview>([&](Preview &p) {
        ASSERT_TRUE(p.LayingOut());
        if (print)
            PrintAs(p, "printed.pdf");
        else
            ExportAs(p, "exported.pdf");
        // No events are pumped here: the click itself has to finish the layout before it writes.
        EXPECT_FALSE(p.LayingOut());
        EXPECT_EQ(p.PageCount(), Pages);
        EXPECT_EQ(p.PageShown().Named("Label1")[0]->text, QStringLiteral("1 of %1").arg(Pages));
    });
    for (const bool printing : {false, true}) {
        print = printing;
        ShowPreview(design_, &owner_);
    }
    EXPECT_EQ(Pdf("exported.pdf"), Pdf("one-shot.pdf"));
    // Printed by way of the printer: the same pages read back.
    QFile printed(Path("printed.pdf"));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(5).startsWith("%PDF-"));
}

// A report whose rows take a while to read opens at once and says so; it
// reads them once shown, then lays them out as any other.
TEST_F(LongReportTest, ItsPreviewOpensBeforeTheRowsAreRead)
{
    int reads = 0;
    windows_.On<Preview>([&](Preview &p) {
        EXPECT_TRUE(p.Reading());
        // The script sees the window before the reading function has been called.
        EXPECT_EQ(reads, 0);
        EXPECT_EQ(p.lblPage.Caption(), "Reading...");
        EXPECT_TRUE(p.barLayout.Visible());
        EXPECT_FALSE(p.cmdNext.Enabled());
        // LayingOut() has to hold while the rows are still unread too, or this loop would end at
        // once.
        LetItFinish(p);
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(p.PageCount(), Pages);
        ExportAs(p, "exported.pdf");
    });
    ShowPreview(
        design_, [&] { ++reads; }, &owner_);
    EXPECT_EQ(Pdf("exported.pdf"), Pdf("one-shot.pdf"));
}

// Rows that fail to read close the preview; the caller hears of the error.
TEST_F(LongReportTest, RowsThatFailToReadCloseItsPreviewAndRaise)
{
    // Pumps events so that the read gets its turn and fails. The loop ends because a closed
    // preview is no longer laying out.
    windows_.On<Preview>([&](Preview &p) { LetItFinish(p); });
    try {
        ShowPreview(
            design_, [] { throw core::RuntimeError(errors::FileAccess, QStringLiteral("unread")); }, &owner_);
        FAIL() << "no error";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), errors::FileAccess);
    }
}

TEST_F(LongReportTest, ClosingWhileLaidOutStopsTheLayout)
{
    const struct {
        const char *how;
        std::function<void(Preview &)> close;
    } cases[] = {{"Close", [](Preview &p) { Click(p.cmdClose); }}, {"window closed", [](Preview &p) { p.close(); }}};
    // The script is registered once and reads the case through this pointer, which moves on before
    // each ShowPreview.
    const auto *current = &cases[0];
    windows_.On<Preview>([&](Preview &p) {
        ASSERT_TRUE(p.LayingOut());
        // Lets the layout take a turn from the event loop, so that the close meets it under way.
        QApplication::processEvents();
        current->close(p);
        EXPECT_FALSE(p.IsLoaded()) << current->how;
        EXPECT_FALSE(p.LayingOut()) << current->how;
        // Anything the layout left in the event queue would run here, against a closed preview.
        QApplication::processEvents();
    });
    for (const auto &c : cases) {
        current = &c;
        ShowPreview(design_, &owner_);
    }
    // The design and its rows are the caller's again, and lay out as before.
    EXPECT_EQ(LayOut(design_, core::Now()).pages.size(), size_t(Pages));
}

// Rows that fail to lay out once the preview is shown close it; the caller
// then hears of the error as of one before the preview.
TEST_F(PreviewTest, LayoutErrorAfterTheFirstPagesClosesThePreviewAndRaises)
{
    // Only the first two thirds of the masters get a "lines" level. If ProgressStep were 100, rows
    // 0 to 199 would lay out and row 200 would raise ItemNotFound, by which time the window is
    // open.
    auto masters = testing::ListingRows(3 * ProgressStep);
    for (int row = 0; row < 2 * ProgressStep; ++row)
        masters->AddChild(row, QStringLiteral("lines"), testing::ListingRows(1));
    // `masters` belongs to this test and has to outlive ShowPreview, which goes on reading it
    // while the window is open.
    design_.SetDataSource(masters.get());
    design_.SetDetailMember(QStringLiteral("lines"));
    bool wasLayingOut = false;
    windows_.On<Preview>([&](Preview &p) {
        wasLayingOut = p.LayingOut();
        // The script does not close the window: the loop waits for the error to do it.
        while (p.IsLoaded())
            QApplication::processEvents();
    });
    try {
        ShowPreview(design_, &owner_);
        FAIL() << "no error";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), errors::ItemNotFound);
    }
    // Shows that the error came with the window open, and not by the early way that opens none.
    EXPECT_TRUE(wasLayingOut);
    EXPECT_EQ(windows_.Shown(), QStringList({"ReportPreview"}));
}

// How a caller names the window the preview stands over.
enum class OwnerGiven { Window, ControlOfIt, ActiveWindow };

struct Placement {
    // Also the test's name in gtest, so it must be unique and made of letters and digits.
    const char *name;
    OwnerGiven given;
    QRect owner;
    bool centred; // otherwise kept at the screen's bottom right
};

// Found by gtest through the argument's namespace; without it a failure would print the struct's
// raw bytes.
void PrintTo(const Placement &placement, std::ostream *out) { *out << placement.name; }

class PreviewPlacementTest : public PreviewTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(PreviewPlacementTest, StandsOverItsOwnerOnItsScreen)
{
    const Placement &c = GetParam();
    owner_.setGeometry(c.owner);
    // The owner window deletes it as its child.
    QWidget *control = new QWidget(&owner_);
    owner_.show();
    owner_.activateWindow();
    QApplication::processEvents();
    // The case that names no owner depends on this window being the active one.
    ASSERT_EQ(QApplication::activeWindow(), &owner_);

    bool shown = false;
    windows_.On<Preview>([&](Preview &p) {
        shown = true;
        EXPECT_EQ(p.parentWidget(), &owner_);
        // Having a parent would normally embed a widget; the preview must remain a window of its
        // own.
        EXPECT_TRUE(p.isWindow());
        ASSERT_NE(p.windowHandle(), nullptr);
        // The window system keeps a transient window above its parent, which the widget parent
        // alone does not show.
        EXPECT_EQ(p.windowHandle()->transientParent(), owner_.windowHandle());
        const QRect screen = owner_.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(p.frameGeometry())) << p.frameGeometry().x() << "," << p.frameGeometry().y();
        if (c.centred)
            EXPECT_EQ(p.frameGeometry().center(), owner_.frameGeometry().center());
        else
            EXPECT_EQ(p.frameGeometry().bottomRight(), screen.bottomRight());
    });
    switch (c.given) {
    case OwnerGiven::Window: ShowPreview(design_, &owner_); break;
    case OwnerGiven::ControlOfIt: ShowPreview(design_, control); break;
    case OwnerGiven::ActiveWindow: ShowPreview(design_); break;
    }
    // Without this, a script that never ran would let its expectations go unnoticed.
    EXPECT_TRUE(shown);
    // No preview may stay behind as a child of the owner, where it would live on until the owner
    // goes.
    EXPECT_TRUE(owner_.findChildren<Preview *>().isEmpty());
}

// Rectangles are x, y, width, height. The first owner's centre is at x 665, so a preview 900 wide
// spans about 215 to 1115 and fits. The last one's is at 1799: centred, the preview would reach
// about 2249, past a screen 1920 wide, and so it is held at the corner.
INSTANTIATE_TEST_SUITE_P(
    Owners, PreviewPlacementTest,
    ::testing::Values(Placement{"Window", OwnerGiven::Window, {300, 150, 732, 549}, true},
                      Placement{"ControlOfTheWindow", OwnerGiven::ControlOfIt, {900, 250, 400, 300}, true},
                      Placement{"ActiveWindowByDefault", OwnerGiven::ActiveWindow, {500, 300, 732, 549}, true},
                      Placement{"NearTheScreenCorner", OwnerGiven::Window, {1700, 950, 200, 100}, false}),
    [](const auto &placement) { return std::string(placement.param.name); });

} // namespace
} // namespace report
