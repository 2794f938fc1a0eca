/*
 * Supplies the report tests with a sample design, its rows and long texts, and checks a laid out
 * report against what a separate PDF reader sees in it. The check exports the layout, runs
 * pdftotext on the file and turns its output into words per page, in twips, the unit of the
 * layout's own boxes. Each word is then given to the text item it lies in, and each item is
 * compared with the words it received. Problems are gathered as lines of text rather than
 * asserted, so one run reports several and the test decides how to show them.
 */
#include "platform/report/test_support.h"

#include "platform/report/render.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>

namespace report::testing {

namespace {

// A word as pdftotext -bbox reads it, its box in twips from the page's top left.
struct Word {
    QString text;
    QRectF box;
};

QString Unescaped(QString text)
{
    // The ampersand goes last: "&amp;lt;" stands for the text "&lt;", and replacing it first would
    // turn that into "<".
    return text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// A point is 1/72 inch and a twip 1/1440 inch.
constexpr double TwipsPerPoint = 20;

// Gives one entry for each page tag, in file order, so a page without words still keeps its place
// and the index matches the layout's pages.
std::vector<std::vector<Word>> ReadWords(const QByteArray &html)
{
    // The two alternatives are matched in one pass, so each word comes after the tag of its page.
    // A word's text can stop at the first "<" because the reader writes that character escaped.
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<std::vector<Word>> pages;
    for (const QRegularExpressionMatch &m : tag.globalMatch(QString::fromUtf8(html))) {
        if (m.captured(0) == QLatin1String("<page ")) {
            pages.emplace_back();
            continue;
        }
        // Without a page there is no back() to add to.
        if (pages.empty())
            continue;
        const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
        // Built from two corners, not a corner and a size: xMin 72 and xMax 108 give a box from
        // 1440 to 2160 twips.
        pages.back().push_back({Unescaped(m.captured(5)), QRectF(from * TwipsPerPoint, to * TwipsPerPoint)});
    }
    return pages;
}

// The reader's words carry no spaces and a wrapped line may end at one, so texts are compared with
// all white space taken out.
QString WithoutBlanks(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

} // namespace

// Repeats the source until it is long enough, then cuts it to exactly `width` characters: 5 gives
// "MW8MW".
QString LongestText(int width)
{
    const QString source = width > 20 ? QStringLiteral("Maximiliana Theodora Wilhelmina von Aschenbach-Wolkenstein "
                                                       "zu Hohenlohe Adelheid Mwangi O'Sullivan ")
                                      : QStringLiteral("MW8");
    QString text;
    while (text.size() < width)
        text += source;
    text.truncate(width);
    // A blank at the end would print as nothing and leave the text a character short to the eye.
    // Width 21 cuts just after "Maximiliana Theodora ", so its last character becomes "W".
    if (text.endsWith(u' '))
        text.back() = u'W';
    return text;
}

QStringList TextsNotWholeInTheirBoxes(const Layout &layout, const QString &path)
{
    // What a glyph's box may stand out of a text box: the reader's word
    // boxes take the font's whole ascent and descent.
    constexpr double Across = 20, Up = 45;
    // The smallest size a user is promised, set here on its own: a check that
    // read the layout's own floor would move with it, and pass with none.
    constexpr double ReadablePoints = 6;
    QStringList faults;
    ExportPdf(layout, path);
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // Also taken when the program cannot be started or runs over a minute. No other fault has been
    // noted yet, so returning this line alone loses nothing.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return {QStringLiteral("pdftotext -bbox could not read %1").arg(path)};
    const std::vector<std::vector<Word>> pages = ReadWords(reader.readAllStandardOutput());
    if (pages.size() != layout.pages.size())
        faults << QStringLiteral("%1 pages read, %2 printed").arg(pages.size()).arg(layout.pages.size());
    // When the page counts differ, the pages both sides have are still compared.
    for (size_t p = 0; p < std::min(pages.size(), layout.pages.size()); ++p) {
        const std::vector<Item> &items = layout.pages[p].items;
        // Words by the index of their item. The pointers lead into `pages`, which must stay
        // unchanged while they are in use.
        std::map<size_t, std::vector<const Word *>> read;
        for (const Word &word : pages[p]) {
            // The word belongs to the smallest text whose box holds its middle.
            const Item *owner = nullptr;
            size_t index = 0;
            // Testing the middle, not the whole word box, lets a word that sticks out still find
            // its owner and be reported below as running past it.
            for (size_t i = 0; i < items.size(); ++i) {
                const Item &item = items[i];
                if ((item.kind != Control::Kind::Label && item.kind != Control::Kind::TextBox) ||
                    WithoutBlanks(item.text).isEmpty() || !QRectF(item.rect).contains(word.box.center()))
                    continue;
                // Areas are compared in 64 bits, as the product of two twips lengths can pass the
                // range of int. Of equal boxes the first keeps the word.
                if (!owner || qint64(item.rect.width()) * item.rect.height() <
                                  qint64(owner->rect.width()) * owner->rect.height()) {
                    owner = &item;
                    index = i;
                }
            }
            if (!owner) {
                faults << QStringLiteral("page %1: \"%2\" is in no box").arg(p + 1).arg(word.text);
                continue;
            }
            // Allows 1 pt at the left and right and 2.25 pt above and below.
            const QRectF box = QRectF(owner->rect).adjusted(-Across, -Up, Across, Up);
            if (!box.contains(word.box))
                faults
                    << QStringLiteral("page %1: \"%2\" runs past the box of %3").arg(p + 1).arg(word.text, owner->name);
            // A word's box is the font's ascent and descent, more than its size.
            if (word.box.height() < ReadablePoints * TwipsPerPoint)
                faults << QStringLiteral("page %1: \"%2\" of %3 reads %4 pt high, below %5 pt")
                              .arg(p + 1)
                              .arg(word.text, owner->name)
                              .arg(word.box.height() / TwipsPerPoint, 0, 'f', 2)
                              .arg(ReadablePoints);
            read[index].push_back(&word);
        }
        for (size_t i = 0; i < items.size(); ++i) {
            const Item &item = items[i];
            if ((item.kind != Control::Kind::Label && item.kind != Control::Kind::TextBox) ||
                WithoutBlanks(item.text).isEmpty())
                continue;
            if (item.font.points < ReadablePoints)
                faults << QStringLiteral("page %1: %2 prints in %3 pt, below %4 pt")
                              .arg(p + 1)
                              .arg(item.name)
                              .arg(item.font.points)
                              .arg(ReadablePoints);
            // An item no word was given to gets an empty list here, so its text reads as "" and
            // fails the last comparison.
            std::vector<const Word *> &words = read[i];
            // Line by line from the top, each line from the left.
            std::stable_sort(words.begin(), words.end(), [](const Word *a, const Word *b) {
                // Tops on one line may differ a little. With words 200 twips high, tops of 1000
                // and 1090 count as one line, 1000 and 1240 as two.
                if (std::abs(a->box.top() - b->box.top()) > a->box.height() / 2)
                    return a->box.top() < b->box.top();
                return a->box.left() < b->box.left();
            });
            QString text;
            for (const Word *w : words)
                text += w->text;
            // A word broken over two lines (elsewhere than after a hyphen)
            // while a smaller font could still hold it.
            const qsizetype printedWords =
                item.text.split(QRegularExpression(QStringLiteral("\\s+|(?<=-)(?=\\S)")), Qt::SkipEmptyParts).size();
            // "Aschenbach-Wolkenstein Hohenlohe" counts as three, since a line may end after the
            // hyphen; reading four means a name was split. At the smallest size a split is
            // accepted, as no smaller font is left to try.
            if (qsizetype(words.size()) > printedWords && item.font.points > ReadablePoints)
                faults << QStringLiteral("page %1: %2 breaks a word of \"%3\" in %4 pt")
                              .arg(p + 1)
                              .arg(item.name, item.text)
                              .arg(item.font.points);
            if (WithoutBlanks(text) != WithoutBlanks(item.text))
                faults << QStringLiteral("page %1: %2 prints \"%3\" but reads \"%4\"")
                              .arg(p + 1)
                              .arg(item.name, item.text, text);
        }
    }
    return faults;
}

// Control positions are left, top, width and height in twips, counted from their section's corner.
// The render tests look for the title, the page numbers and the rule Line1 where they are set
// here, so moving or renaming them affects those tests.
Design ListingDesign()
{
    using Kind = Section::Kind;
    Design d(QStringLiteral("Triggering Report"));
    d.AddSection(Kind::ReportHeader, QStringLiteral("Section4"), 15);
    Section &header = d.AddSection(Kind::PageHeader, QStringLiteral("Section2"), 1020);
    header.AddLabel(QStringLiteral("lblreporttitle"), QStringLiteral("Triggering Report"), {4425, 60, 2850, 420})
        .SetFont(14.25, true)
        .SetAlign(Align::Center);
    header.AddLabel(QStringLiteral("Label2"), QStringLiteral("Date:"), {165, 150, 555, 195});
    header.AddLabel(QStringLiteral("Label3"), QStringLiteral("%d"), {720, 150, 1000, 195});
    header.AddLabel(QStringLiteral("Label4"), QStringLiteral("%T"), {1740, 150, 1200, 195});
    header.AddLabel(QStringLiteral("lblpage"), QStringLiteral("Page:"), {10230, 150, 600, 195});
    header.AddLabel(QStringLiteral("Label1"), QStringLiteral("%p of %P"), {10830, 150, 600, 195});
    header.AddLine(QStringLiteral("Line1"), {150, 540, 11175, 0});
    header.AddLabel(QStringLiteral("lblid"), QStringLiteral("Identification #"), {165, 630, 1290, 195});
    header.AddLabel(QStringLiteral("lblname"), QStringLiteral("Name"), {2490, 630, 2850, 195});
    header.AddLine(QStringLiteral("Line2"), {150, 945, 11160, 0});
    Section &detail = d.AddSection(Kind::Detail, QStringLiteral("Details"), 405);
    detail.AddTextBox(QStringLiteral("txtid"), {165, 90, 1290, 210});
    detail.AddTextBox(QStringLiteral("txtname"), {2490, 90, 2850, 210});
    detail.AddTextBox(QStringLiteral("txtdateIn"), {9501, 90, 975, 210}).SetDataFormat(QStringLiteral("dd/MM/yyyy"));
    detail.AddTextBox(QStringLiteral("txttimeIn"), {10521, 90, 840, 210}).SetDataFormat(QStringLiteral("h:nn AM/PM"));
    d.AddSection(Kind::PageFooter, QStringLiteral("Section3"), 0);
    d.AddSection(Kind::ReportFooter, QStringLiteral("Section5"), 0);
    // Binds one box through its section and the others by name from the design, so both ways of
    // reaching a control are used. The fields must match the column names ListingRows gives.
    d.Sections(QStringLiteral("Details")).Controls(QStringLiteral("txtid")).SetDataField(QStringLiteral("id"));
    d.TextBox(QStringLiteral("txtname")).SetDataField(QStringLiteral("name"));
    d.TextBox(QStringLiteral("txtdateIn")).SetDataField(QStringLiteral("datein"));
    d.TextBox(QStringLiteral("txttimeIn")).SetDataField(QStringLiteral("timein"));
    return d;
}

// Rows count from 1, so the first time is 09:06; a count of 0 gives a source with columns and no
// rows.
std::unique_ptr<TableRows> ListingRows(int count)
{
    std::vector<std::vector<core::Value>> rows;
    for (int n = 1; n <= count; ++n) {
        // The number is padded to four digits, 7 giving "ID0007", and grows to five from 10000.
        // The time wraps at midnight while the date stays: row 895 reads 00:00.
        rows.push_back({QStringLiteral("ID%1").arg(n, 4, 10, QLatin1Char('0')), QStringLiteral("Visitor %1").arg(n),
                        QDate(2026, 12, 17), QTime(9, 5).addSecs(60 * n)});
    }
    // The column names stand in the order of the cells pushed above; change both together.
    return std::make_unique<TableRows>(QStringList{"id", "name", "datein", "timein"}, std::move(rows));
}

} // namespace report::testing
