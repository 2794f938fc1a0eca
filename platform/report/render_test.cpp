#include "platform/report/render.h"

#include "platform/report/test_support.h"

#include "platform/core/runtime_error.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace report {
namespace {

const QDateTime KNow(QDate(2026, 12, 18), QTime(9, 5, 7));

// The text of a PDF file as pdftotext reads it, pages separated by form feeds.
QString PdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        ASSERT_TRUE(dir_.isValid());
        rows_ = testing::ListingRows(50);
        design_.SetDataSource(rows_.get());
    }

    QString Path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Checks the PDF at `file` holds both pages of the 50-row listing.
    void ExpectListing(const QString &file) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
        const QStringList pages = PdfText(file).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        ASSERT_GE(pages.size(), 2);
        for (const QString &page : pages.mid(0, 2)) {
            EXPECT_TRUE(page.contains(QStringLiteral("Triggering Report"))) << page.toStdString();
            EXPECT_TRUE(page.contains(QStringLiteral("18/12/2026")));
        }
        EXPECT_TRUE(pages[0].contains(QStringLiteral("1 of 2")));
        EXPECT_TRUE(pages[0].contains(QStringLiteral("ID0001")));
        EXPECT_TRUE(pages[0].contains(QStringLiteral("9:06 AM")));
        EXPECT_TRUE(pages[1].contains(QStringLiteral("2 of 2")));
        EXPECT_TRUE(pages[1].contains(QStringLiteral("ID0050")));
        EXPECT_FALSE(pages[1].contains(QStringLiteral("ID0001")));
    }

    QTemporaryDir dir_;
    Design design_ = testing::ListingDesign();
    std::unique_ptr<testing::TableRows> rows_;
};

TEST_F(RenderTest, ExportPdfWritesEveryPageWithItsTexts)
{
    ExportPdf(LayOut(design_, KNow), Path("listing.pdf"));
    ExpectListing(Path("listing.pdf"));
}

TEST_F(RenderTest, PrintPaintsEveryPageOnThePrinter)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Path("printed.pdf"));
    Print(LayOut(design_, KNow), printer);
    ExpectListing(Path("printed.pdf"));
}

TEST_F(RenderTest, ExportedFileIsTheOwnersOnlyWhateverTheUmask)
{
    const mode_t old = ::umask(0);
    ExportPdf(LayOut(design_, KNow), Path("listing.pdf"));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path("listing.pdf")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ExpectListing(Path("listing.pdf"));
}

TEST_F(RenderTest, ExportToAFolderThatDoesNotExistRaises)
{
    try {
        ExportPdf(LayOut(design_, KNow), Path("missing/listing.pdf"));
        FAIL() << "no error";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), errors::FileAccess);
    }
}

// An export killed while it wrote left its hidden copy beside the file: the
// next export to that file removes it, and leaves other files' alone.
TEST_F(RenderTest, ExportRemovesWhatAKilledExportLeft)
{
    const struct {
        const char *name;
        bool left; // still there after the export
    } files[] = {
        {".listing.pdf.1f3a", false}, {".listing.pdf.0", false}, {".other.pdf.1f3a", true},
        {".listing.pdf.notes", true}, {"other.pdf", true},
    };
    for (const auto &f : files) {
        QFile file(Path(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 cut short");
    }
    ExportPdf(LayOut(design_, KNow), Path("listing.pdf"));
    for (const auto &f : files)
        EXPECT_EQ(QFile::exists(Path(f.name)), f.left) << f.name;
    ExpectListing(Path("listing.pdf"));
}

// Read back by an independent reader, a long text prints inside its box, in
// no less than the smallest size: a growing box wraps it, breaking a word
// only when the word alone is wider than the box at that size; a box of
// fixed height shrinks it; what does not fit so is cut, with an ellipsis.
TEST_F(RenderTest, ALongTextPrintsInsideItsBoxWholeOrVisiblyCut)
{
    const QString words = QStringLiteral("Maximiliana Theodora Wilhelmina von Aschenbach-Wolkenstein Hohenlohe");
    const QString word = QStringLiteral("WMWMWMWMWMWMWMWMWMWM");
    const QString code = QStringLiteral("WMWMWMWMWMWM");
    enum class Fit { Grow, Shrink, Plain };
    const struct {
        QString text;
        Fit fit;
        bool cut;
    } cases[] = {{words, Fit::Grow, false},  {word, Fit::Grow, false},  {code, Fit::Shrink, false},
                 {words, Fit::Shrink, true}, {word, Fit::Shrink, true}, {code, Fit::Plain, false},
                 {words, Fit::Plain, true},  {word, Fit::Plain, true}};
    int n = 0;
    for (const auto &c : cases) {
        Design design("Fit");
        Section &detail = design.AddSection(Section::Kind::Detail, "Details", 300);
        Control &box = detail.AddTextBox("txtname", {300, 30, 1500, 240}, "name");
        box.SetCanGrow(c.fit == Fit::Grow).SetShrinkToFit(c.fit == Fit::Shrink);
        detail.AddTextBox("txtid", {1900, 30, 1000, 240}, "id");
        testing::TableRows rows({"id", "name"}, {{"V1", c.text}});
        design.SetDataSource(&rows);
        const Layout layout = LayOut(design, KNow);
        const QString printed = layout.pages.at(0).Named("txtname").at(0)->text;
        if (c.cut)
            EXPECT_TRUE(printed.endsWith(QChar(0x2026)) && c.text.startsWith(printed.chopped(1)))
                << printed.toStdString();
        else
            EXPECT_EQ(printed, c.text);
        const QStringList faults = testing::TextsNotWholeInTheirBoxes(layout,
                                                                      dir_.filePath(QString("fit%1.pdf").arg(++n)));
        EXPECT_TRUE(faults.isEmpty()) << c.text.toStdString() << ": " << faults.join('\n').toStdString();
    }
}

// The fonts a PDF file embeds, as pdffonts lists them.
QString PdfFonts(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A company in Chinese letters prints as those letters, in a font that has
// them and that the file embeds, beside a Latin name in the design's font.
TEST_F(RenderTest, ChineseLettersPrintInAnEmbeddedFontThatHasThem)
{
    const QString company = QStringLiteral("李氏贸易");
    testing::TableRows rows({"id", "name", "datein", "timein"},
                            {{"ID0001", company, QDate(2026, 12, 17), QTime(9, 5)},
                             {"ID0002", QStringLiteral("Lim Wei ") + company, QDate(2026, 12, 17), QTime(9, 6)}});
    design_.SetDataSource(&rows);
    const Layout layout = LayOut(design_, KNow);
    ExportPdf(layout, Path("cjk.pdf"));
    const QString text = PdfText(Path("cjk.pdf"));
    EXPECT_TRUE(text.contains(company)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Lim Wei ") + company)) << text.toStdString();
    const QString fonts = PdfFonts(Path("cjk.pdf"));
    EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSansCJKsc"))) << fonts.toStdString();
    for (const QString &line : fonts.split(u'\n')) {
        if (line.contains(QStringLiteral("CJK"))) {
            EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << "not embedded: " << line.toStdString();
        }
    }
    const QStringList faults = testing::TextsNotWholeInTheirBoxes(layout, Path("cjk-boxes.pdf"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// What a reader takes out of the PDF, searched or copied, is the text that
// was printed: a common letter that its font draws with the glyph of a
// radical of the same shape reads as the letter, not the radical.
TEST_F(RenderTest, ThePdfReadsBackTheLettersPrinted)
{
    const QStringList names{
        QStringLiteral("李氏贸易"),
        QStringLiteral("林木水日金言"),
        QStringLiteral("山田 一子"),
        QStringLiteral("長門 黃見 龍 玉"),
        QStringLiteral("人女 艹"),
        QStringLiteral("김민준 Lim Wei"),
        // Letters whose radicals follow one another, which a map may give as one run.
        QStringLiteral("氏气水火爪父"),
    };
    std::vector<std::vector<core::Value>> values;
    for (const QString &name : names)
        values.push_back({QStringLiteral("ID%1").arg(values.size()), name, QDate(2026, 12, 17), QTime(9, 5)});
    testing::TableRows rows({"id", "name", "datein", "timein"}, values);
    design_.SetDataSource(&rows);
    ExportPdf(LayOut(design_, KNow), Path("letters.pdf"));
    const QString text = PdfText(Path("letters.pdf"));
    for (const QString &name : names)
        EXPECT_TRUE(text.contains(name)) << name.toStdString() << " in " << text.toStdString();
}

TEST(RenderPage, DrawsThePageAtScreenSizeTimesZoom)
{
    Design design = testing::ListingDesign();
    const Layout layout = LayOut(design, KNow);

    const QImage full = RenderPage(layout, 0, 1.0);
    const QImage half = RenderPage(layout, 0, 0.5);

    EXPECT_EQ(full.size(), QSize(qRound(11906 / 15.0), qRound(16838 / 15.0)));
    EXPECT_EQ(half.size(), QSize(qRound(11906 / 30.0), qRound(16838 / 30.0)));
    // The header rule Line1 runs at top 576 + 540 twips from left 288 + 150.
    EXPECT_LT(full.pixelColor((288 + 150 + 5000) / 15, (576 + 540) / 15).lightness(), 64);
    EXPECT_EQ(full.pixelColor(10, 10), QColor(Qt::white));
}

} // namespace
} // namespace report
