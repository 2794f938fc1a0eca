/*
 * Checks LayOut and LayoutRun by laying out small designs over rows held in memory and comparing
 * the items on the resulting pages with positions worked out by hand in twips. A test builds a
 * design, lends it a data source, lays it out and then looks items up by control name. Where the
 * height of a text matters, a stub measure with simple arithmetic stands in for real fonts, so
 * that the expected sizes can be derived exactly. The batch test uses one whole layout as the
 * reference for runs advanced in steps of different sizes.
 */
#include "platform/report/layout.h"

#include "platform/report/test_support.h"
#include "platform/report/text_font.h"

#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"

#include <QFontMetricsF>
#include <cmath>
#include <gtest/gtest.h>

namespace report {
namespace {

using testing::ListingDesign;
using testing::ListingRows;
using testing::TableRows;

// Day 18 cannot be read as a month, so a swapped day and month would show, and the one-digit hour
// shows that the time prints without a leading zero.
const QDateTime KNow(QDate(2026, 12, 18), QTime(9, 5, 7));

// The reference points into `page`, so the page must outlive its use. A wrong count is reported
// without stopping the test; with no match at all, at(0) throws, which ends the test instead of
// reading past the vector.
const Item &Only(const Page &page, const char *name)
{
    const auto items = page.Named(QString::fromLatin1(name));
    EXPECT_EQ(items.size(), 1u) << name;
    return *items.at(0);
}

// Follows the pages in order and each page from top to bottom, so an expected list reads in print
// order and also shows a lost, doubled or misplaced row.
QStringList Texts(const Layout &layout, const char *name)
{
    QStringList out;
    for (const Page &page : layout.pages) {
        for (const Item *item : page.Named(QString::fromLatin1(name)))
            out << item->text;
    }
    return out;
}

using core::testing::ErrorOf;

TEST(Layout, FillsPageHeaderCodesAndFormatsBoundFieldsInPlace)
{
    Design design = ListingDesign();
    // One date comes as a QDate and the other as ISO text, and both must print day first. The time
    // 0:05 checks that the hour after midnight prints as 12 AM.
    TableRows rows({"id", "name", "datein", "timein"}, {{"A1", "Ann", QDate(2026, 12, 17), QTime(14, 30)},
                                                        {"B2", nullptr, QString("2026-12-01"), QTime(0, 5)}});
    design.SetDataSource(&rows);

    const Layout layout = LayOut(design, KNow);

    ASSERT_EQ(layout.pages.size(), 1u);
    EXPECT_EQ(layout.caption, "Triggering Report");
    EXPECT_EQ(layout.paper, QSize(11906, 16838));
    const Page &page = layout.pages[0];
    const PageSetup &setup = design.page();
    EXPECT_EQ(Only(page, "Label3").text, "18/12/2026");
    EXPECT_EQ(Only(page, "Label4").text, "9:05:07 AM");
    // The total is known once the last page is laid out, so this code shows that the final count
    // reaches the first page.
    EXPECT_EQ(Only(page, "Label1").text, "1 of 1");
    EXPECT_EQ(Only(page, "lblreporttitle").rect, QRect(setup.leftMargin + 4425, setup.topMargin + 60, 2850, 420));
    EXPECT_TRUE(Only(page, "lblreporttitle").font.bold);
    // A line is an item with a rect of height 0, placed from the margins as a text is.
    EXPECT_EQ(Only(page, "Line1").rect, QRect(setup.leftMargin + 150, setup.topMargin + 540, 11175, 0));

    EXPECT_EQ(Texts(layout, "txtid"), QStringList({"A1", "B2"}));
    EXPECT_EQ(Texts(layout, "txtname"), QStringList({"Ann", ""})); // Null prints empty
    EXPECT_EQ(Texts(layout, "txtdateIn"), QStringList({"17/12/2026", "01/12/2026"}));
    EXPECT_EQ(Texts(layout, "txttimeIn"), QStringList({"2:30 PM", "12:05 AM"}));

    // Detail lines follow the page header (1020) and the report header (15), 405 apart.
    const auto ids = page.Named("txtid");
    // The last 90 is the box's own top within its band; with a top margin of 576 the first id
    // stands at 576 + 1035 + 90 = 1701.
    EXPECT_EQ(ids[0]->rect, QRect(setup.leftMargin + 165, setup.topMargin + 1035 + 90, 1290, 210));
    EXPECT_EQ(ids[1]->rect.top(), ids[0]->rect.top() + 405);
}

TEST(Layout, PagesManyRowsWithTheHeaderOnEveryPage)
{
    Design design = ListingDesign();
    const auto rows = ListingRows(100);
    design.SetDataSource(rows.get());
    // Assigning a new Section replaces the old one with its controls, so the label has to be added
    // after this.
    design.Sections("Section3") = Section(Section::Kind::PageFooter, "Section3", 300);
    design.Sections("Section3").AddLabel("lblfoot", "Page %p", {0, 0, 2000, 195});

    const Layout layout = LayOut(design, KNow);

    // Body: 16838 - 2 * 576 margins - 1020 header - 300 footer = 14366, 35 lines of 405
    // (the first page also holds the 15-twip report header).
    ASSERT_EQ(layout.pages.size(), 3u);
    // 15 + 35 * 405 = 14190 fits in 14366, while a 36th line would need 14595. The 100 rows then
    // split as 35, 35 and 30.
    EXPECT_EQ(layout.pages[0].Named("txtid").size(), 35u);
    EXPECT_EQ(layout.pages[2].Named("txtid").size(), 30u);
    EXPECT_EQ(Texts(layout, "Label1"), QStringList({"1 of 3", "2 of 3", "3 of 3"}));
    EXPECT_EQ(Texts(layout, "lblfoot"), QStringList({"Page 1", "Page 2", "Page 3"}));
    EXPECT_EQ(Texts(layout, "lblreporttitle").size(), 3);

    // The footer stands at the foot of the paper's printable area, at 15962, and not under the
    // last line, so it has the same top on the short third page.
    const int footerTop = 16838 - 576 - 300;
    QStringList expected;
    for (int n = 1; n <= 100; ++n)
        expected << QStringLiteral("ID%1").arg(n, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(Texts(layout, "txtid"), expected); // every row once, in order
    for (const Page &page : layout.pages) {
        EXPECT_EQ(Only(page, "lblfoot").rect.top(), footerTop);
        // Taking off the box's offset of 90 gives the top of its band, and adding 405 gives the
        // band's foot. On the first page the last band ends at 576 + 1035 + 35 * 405 = 15786,
        // above the footer at 15962.
        for (const Item *id : page.Named("txtid"))
            EXPECT_LE(id->rect.top() - 90 + 405, footerTop);
    }
    // The second page starts right under its page header.
    EXPECT_EQ(layout.pages[1].Named("txtid")[0]->rect.top(), 576 + 1020 + 90);
}

// Having no data source and having one without rows must give the same result: a single page with
// its header and no detail line.
TEST(Layout, ReportWithoutRowsIsOnePageWithItsHeader)
{
    Design design = ListingDesign();
    for (const DataSource *source :
         {static_cast<const DataSource *>(nullptr), static_cast<const DataSource *>(ListingRows(0).release())}) {
        design.SetDataSource(source);
        const Layout layout = LayOut(design, KNow);
        ASSERT_EQ(layout.pages.size(), 1u);
        EXPECT_EQ(Texts(layout, "lblreporttitle"), QStringList({"Triggering Report"}));
        EXPECT_TRUE(layout.pages[0].Named("txtid").empty());
        // release() took the rows from their unique_ptr, so the loop owns them; for the null
        // source the delete does nothing.
        delete source;
    }
}

// A band that does not fit moves to a new page, but one of 20000 twips fits on no page. It has to
// be placed on a page that holds no other band yet, or it would be moved on without end. Three
// rows on exactly three pages also show that no blank page comes before a band.
TEST(Layout, BandTallerThanAPageIsPlacedAloneAndPagingEnds)
{
    Design design("Tall");
    design.AddSection(Section::Kind::PageHeader, "Header", 500).AddLabel("lblhead", "Head", {0, 0, 1000, 200});
    design.AddSection(Section::Kind::Detail, "Details", 20000).AddTextBox("txtid", {0, 0, 1000, 200}, "id");
    const auto rows = ListingRows(3);
    design.SetDataSource(rows.get());

    const Layout layout = LayOut(design, KNow);

    ASSERT_EQ(layout.pages.size(), 3u);
    for (const Page &page : layout.pages)
        EXPECT_EQ(page.Named("txtid").size(), 1u);
}

TEST(Layout, GrowingFieldPushesTheNextLineDown)
{
    Design design("Grow");
    Section &detail = design.AddSection(Section::Kind::Detail, "Details", 300);
    detail.AddTextBox("txtname", {100, 50, 1000, 200}, "name").SetCanGrow(true);
    detail.AddTextBox("txtid", {1200, 50, 1000, 200}, "id");
    TableRows rows({"id", "name"}, {{"1", "long name"}, {"2", "short"}});
    design.SetDataSource(&rows);
    // Texts of more than five characters measure 650 and others 180, whatever the font and width,
    // so "long name" outgrows its 200-twip box and "short" does not.
    const TextMeasure measure = [](const QString &text, const Font &, int) { return text.size() > 5 ? 650 : 180; };

    const Page page = LayOut(design, KNow, measure).pages.at(0);

    const auto names = page.Named("txtname");
    EXPECT_EQ(names[0]->rect.height(), 650);
    EXPECT_TRUE(names[0]->wrap);
    EXPECT_EQ(names[1]->rect.height(), 200); // a short text keeps the designed height
    // The box grows from 200 to 650, and the band takes the same 450 on top of its 300, so the
    // second row starts 750 lower.
    EXPECT_EQ(names[1]->rect.top() - names[0]->rect.top(), 300 + 450);
    // The id beside the grown name moves with its band although its own text did not grow.
    EXPECT_EQ(page.Named("txtid")[1]->rect.top() - page.Named("txtid")[0]->rect.top(), 750);
}

// A text that does not fit its box takes a smaller font, down to the
// smallest read on paper: a box of a printed form keeps its height and wraps
// between words, a growing box shrinks a word wider than itself, a box that
// does neither keeps one line. Below the smallest, a growing box breaks the
// word and any other box cuts the text, with an ellipsis.
TEST(Layout, ATextTooLongForItsBoxShrinksToTheSmallestThenWrapsOrIsCut)
{
    // Fixed shrinks to fit, Grows may become taller, and Plain has neither setting.
    enum class Box { Fixed, Grows, Plain };
    const struct {
        const char *name;
        Box box;
        QString text;
        double points;
        QString printed;
    } cases[] = {
        {"fixedShort", Box::Fixed, "short", 8.25, "short"},
        {"fixedOnTwoLinesAtFirst", Box::Fixed, "long one", 6.25, "long one"},
        {"fixedBelowTheSmallest", Box::Fixed, QString(400, u'W'), SmallestPoints, "WWWWWWW\u2026"},
        {"growsAWideWord", Box::Grows, "ab cdefghi", 7, "ab cdefghi"},
        {"growsAWordTooWideAtTheSmallest", Box::Grows, "ab cdefghijklmnop", SmallestPoints, "ab cdefghijklmnop"},
        {"growsWordsThatFit", Box::Grows, "ab cd ef gh ij kl", 8.25, "ab cd ef gh ij kl"},
        {"plainShrinks", Box::Plain, "abcdefg", 7, "abcdefg"},
        {"plainBelowTheSmallest", Box::Plain, "abcdefghi", SmallestPoints, "abcdefg\u2026"},
    };
    // With the measure below, a line of the 1000-twip box holds 50 / points characters: 6.06 at
    // 8.25 points, 7.14 at 7, 8 at 6.25 and 8.33 at 6. So "long one", with 8 characters, first
    // fits one line at 6.25, and a cut text keeps 7 letters and the ellipsis.
    for (const auto &c : cases) {
        Design design("Form");
        Section &detail = design.AddSection(Section::Kind::Detail, "Details", 600);
        detail.AddTextBox("txtname", {100, 50, 1000, 200}, "name")
            .SetShrinkToFit(c.box == Box::Fixed)
            .SetCanGrow(c.box == Box::Grows);
        detail.AddTextBox("txtid", {100, 300, 1000, 200}, "id");
        TableRows rows({"id", "name"}, {{"1", c.text}});
        design.SetDataSource(&rows);
        // 100 twips of width a character at 5 points, and 200 of height a line.
        const TextMeasure measure = [](const QString &text, const Font &font, int width) {
            const double perLine = width / (font.points * 20);
            // Rounding up makes a partly filled line count as a whole one, and the lower bound
            // gives an empty text the height of one line.
            return 200 * std::max(1, int(std::ceil(text.size() / perLine)));
        };
        const Page page = LayOut(design, KNow, measure).pages.at(0);
        const Item *name = page.Named("txtname").at(0);
        // For a growing box the longest word decides the size, not the whole text: "cdefghi" has 7
        // letters and needs 7 points, although "ab cdefghi" still takes two lines there.
        // Two-letter words fit at 8.25, so that text keeps its size and wraps.
        EXPECT_EQ(name->text, c.printed) << c.name;
        EXPECT_DOUBLE_EQ(name->font.points, c.points) << c.name;
        // Growing boxes are left out because their height follows the text. In the others the id
        // must stay where it was designed, 300 - 50 = 250 below the name.
        if (c.box != Box::Grows) {
            EXPECT_EQ(name->rect.height(), 200) << c.name;
            EXPECT_EQ(page.Named("txtid").at(0)->rect.top() - name->rect.top(), 250) << c.name;
        }
    }
}

TEST(Layout, GrowingFieldPushesDownWhatStartsBelowItInItsBand)
{
    // A group header of two rows and a rule; the name on the first row wraps.
    Design design("Grow");
    Section &header = design.AddSection(Section::Kind::Detail, "Details", 800);
    header.AddLabel("lblName", "Name:", {0, 0, 900, 200});
    header.AddTextBox("txtName", {1000, 0, 2000, 200}, "name").SetCanGrow(true);
    header.AddTextBox("txtCompany", {3100, 0, 2000, 200}, "company").SetCanGrow(true);
    header.AddLabel("lblDateIn", "Date In:", {0, 300, 900, 200});
    header.AddTextBox("txtDateIn", {1000, 300, 2000, 200}, "day");
    header.AddLine("Line1", {0, 700, 5000, 0});
    TableRows rows({"name", "company", "day"},
                   {{"a name that wraps", "short", "1 Jan"}, {"x", "a company that wraps twice", "2 Jan"}});
    design.SetDataSource(&rows);
    // Every ten characters past the first ten take one more line of 200.
    const TextMeasure measure = [](const QString &text, const Font &, int) {
        // Taking one off first keeps exactly ten characters on one line: the 17 of "a name that
        // wraps" give 1 + 16 / 10 = 2 lines, and the 26 of the longer company give 3.
        return 200 * (1 + (text.size() - 1) / 10);
    };

    const Page page = LayOut(design, KNow, measure).pages.at(0);

    const int top = design.page().topMargin;
    // Taking off the top margin leaves offsets from the first band, which can be compared with the
    // designed tops; `n` counts the rows from 0.
    const auto at = [&](const char *name, int n) { return page.Named(name).at(size_t(n))->rect.top() - top; };
    // Row 1: the name grows by 200; beside it nothing moves, below it all does.
    EXPECT_EQ(at("lblName", 0), 0);
    EXPECT_EQ(at("txtCompany", 0), 0);
    // The name grows from 200 to 400, so what was designed at 300 moves to 500 and the rule at 700
    // moves to 900.
    EXPECT_EQ(at("lblDateIn", 0), 500);
    EXPECT_EQ(at("txtDateIn", 0), 500);
    EXPECT_EQ(at("Line1", 0), 900);
    // Row 2 starts below the grown band; the company grows by 400 this time.
    EXPECT_EQ(at("lblName", 1), 1000);
    // The second band starts at 800 + 200 = 1000. In it the company grows from 200 to 600, which
    // moves the date from 300 to 700 and the rule from 700 to 1100.
    EXPECT_EQ(at("txtDateIn", 1), 1000 + 700);
    EXPECT_EQ(at("Line1", 1), 1000 + 1100);
    const Item &name = *page.Named("txtName")[0];
    EXPECT_LE(name.rect.bottom(), page.Named("txtDateIn")[0]->rect.top());
}

// Both boxes have the same rect. Where the opaque one is empty, the field under it shows through;
// where it has text, the field under it prints nothing.
TEST(Layout, OpaqueFieldWithTextHidesTheFieldItStandsOver)
{
    Design design("Over");
    Section &detail = design.AddSection(Section::Kind::Detail, "Details", 300);
    detail.AddTextBox("txtIDNo", {0, 0, 1500, 200}, "IDNo");
    detail.AddTextBox("txtEmployeeNo", {0, 0, 1500, 200}, "EmployeeNo").SetOpaque(true);
    detail.AddTextBox("txtName", {1600, 0, 1500, 200}, "Name");
    TableRows rows({"IDNo", "EmployeeNo", "Name"},
                   {{"850101015555", nullptr, "Visitor"}, {"850101016666", "E7", "Staff"}});
    design.SetDataSource(&rows);

    const Layout layout = LayOut(design, KNow);

    // The hidden field keeps its item with an empty text, so each list still has one entry a row.
    EXPECT_EQ(Texts(layout, "txtIDNo"), QStringList({"850101015555", ""}));
    EXPECT_EQ(Texts(layout, "txtEmployeeNo"), QStringList({"", "E7"}));
    EXPECT_EQ(Texts(layout, "txtName"), QStringList({"Visitor", "Staff"})); // beside it, not under it
}

// A group header has to move to the next page together with its first detail line, even when the
// header alone would still fit.
TEST(Layout, GroupHeaderNeverStandsAloneAtThePageFoot)
{
    using Kind = Section::Kind;
    Design design("Groups");
    // Without margins, the bands' heights alone decide what fits on the page.
    design.page().topMargin = design.page().bottomMargin = 0;
    design.AddSection(Kind::GroupHeader, "GroupHeader", 600).AddTextBox("txtIDNo", {0, 0, 2000, 210}, "IDNo");
    design.AddSection(Kind::Detail, "Details", 500).AddTextBox("txtModel", {0, 0, 2000, 210}, "Model");
    design.AddSection(Kind::GroupFooter, "GroupFooter", 100).AddLine("LineEnd", {0, 50, 10000, 0});
    design.SetDetailMember("ItemDetail");
    // Group 1 leaves between 600 and 1100 at the page foot: room for the next
    // header (600) alone, not for it and its first line (500).
    const int firstLines = (design.page().Height() - 600 - 100 - 600) / 500;
    TableRows masters({"IDNo"}, {{"G1"}, {"G2"}, {"G3"}});
    std::vector<std::vector<core::Value>> many(size_t(firstLines), std::vector<core::Value>{"L"});
    masters.AddChild(0, "ItemDetail", std::make_unique<TableRows>(QStringList{"Model"}, many));
    masters.AddChild(1, "ItemDetail",
                     std::make_unique<TableRows>(QStringList{"Model"}, std::vector<std::vector<core::Value>>{{"M"}}));
    // The third group has no lines, so its header has no first line to be kept with and must print
    // all the same.
    masters.AddChild(2, "ItemDetail",
                     std::make_unique<TableRows>(QStringList{"Model"}, std::vector<std::vector<core::Value>>{}));
    design.SetDataSource(&masters);

    const Layout layout = LayOut(design, KNow);

    ASSERT_EQ(layout.pages.size(), 2u);
    EXPECT_EQ(Texts(layout, "txtIDNo"), QStringList({"G1", "G2", "G3"}));
    // The header of G2 would have fitted in the space left here, so finding G1 alone proves that
    // the first line was counted with it.
    EXPECT_EQ(layout.pages[0].Named("txtIDNo").size(), 1u);
    EXPECT_EQ(layout.pages[1].Named("txtIDNo")[0]->text, "G2");
    EXPECT_EQ(layout.pages[1].Named("txtModel").size(), 1u);
}

TEST(Layout, MasterDetailPrintsEachGroupAroundItsLines)
{
    using Kind = Section::Kind;
    Design design("Item Declaration Report");
    // The detail section is added before its group header on purpose: the print order has to come
    // from the kind of a section, not from the order of adding.
    design.AddSection(Kind::Detail, "Details", 240).AddTextBox("txtModel", {0, 0, 2000, 210}, "Model");
    design.AddSection(Kind::GroupHeader, "GroupHeader", 600).AddTextBox("txtIDNo", {0, 0, 2000, 210}, "IDNo");
    design.AddSection(Kind::GroupFooter, "GroupFooter", 100).AddLine("LineEnd", {0, 50, 10000, 0});
    design.SetDetailMember("ItemDetail");

    TableRows masters({"IDId", "IDNo"}, {{1, "M-1"}, {2, "M-2"}});
    masters.AddChild(
        0, "ItemDetail",
        std::make_unique<TableRows>(QStringList{"Model"}, std::vector<std::vector<core::Value>>{{"X1"}, {"X2"}}));
    masters.AddChild(1, "ItemDetail",
                     std::make_unique<TableRows>(QStringList{"Model"}, std::vector<std::vector<core::Value>>{}));
    design.SetDataSource(&masters);

    const Page page = LayOut(design, KNow).pages.at(0);

    QStringList order;
    for (const Item &item : page.items)
        order << item.name + ":" + item.text;
    // The items are stored in print order: header, lines, footer for each master row. M-2 has no
    // lines but still gets its header and footer, and a rule has an empty text.
    EXPECT_EQ(order, QStringList({"txtIDNo:M-1", "txtModel:X1", "txtModel:X2", "LineEnd:", "txtIDNo:M-2", "LineEnd:"}));
    const auto lines = page.Named("txtModel");
    EXPECT_EQ(lines[0]->rect.top(), 576 + 600);
    // The first group takes a header of 600, two lines of 240 and a footer of 100, so the second
    // header stands at 576 + 1180 = 1756.
    EXPECT_EQ(page.Named("txtIDNo")[1]->rect.top(), 576 + 600 + 2 * 240 + 100);

    // A detail level that the rows lack must raise an error; taking it for a group without lines
    // would print a report that looks complete.
    design.SetDetailMember("NoSuchLevel");
    EXPECT_EQ(ErrorOf([&] { LayOut(design, KNow); }), errors::ItemNotFound);
}

TEST(Layout, RunTimeCaptionsAndBindingsAreFoundInAnyCase)
{
    const Design delivered = ListingDesign();
    Design design = delivered; // a new instance: the delivered design keeps its texts
    design.Sections("SECTION2").Controls("LBLREPORTTITLE").SetCaption("Site Ltd");
    design.Label("lblPage").SetCaption("Sheet:");
    // Binding the name box to another field changes what it prints but not its name: the item is
    // still found as txtname and shows the id.
    design.TextBox("TXTNAME").SetDataField("id");
    const auto rows = ListingRows(1);
    design.SetDataSource(rows.get());

    const Layout layout = LayOut(design, KNow);

    EXPECT_EQ(Texts(layout, "lblreporttitle"), QStringList({"Site Ltd"}));
    EXPECT_EQ(Texts(layout, "lblpage"), QStringList({"Sheet:"}));
    EXPECT_EQ(Texts(layout, "txtname"), QStringList({"ID0001"}));
    // The copy was changed in its captions and bindings, so the old title here shows that the two
    // designs share no controls.
    EXPECT_EQ(Texts(LayOut(delivered, KNow), "lblreporttitle"), QStringList({"Triggering Report"}));
}

TEST(Layout, UnknownNamesRaiseRunTimeErrors)
{
    Design design = ListingDesign();
    const auto rows = ListingRows(1);
    design.SetDataSource(rows.get());
    // The cases run in this order on one design, so a case starts from what the earlier ones left.
    // A control asked for as the wrong type fails like a name that does not exist.
    const struct {
        const char *what;
        std::function<void()> call;
        long error;
    } cases[] = {
        {"section", [&] { design.Sections("Nowhere"); }, errors::SubscriptOutOfRange},
        {"control", [&] { design.Sections("Details").Controls("txtNone"); }, errors::SubscriptOutOfRange},
        {"label named as a text box", [&] { design.TextBox("lblreporttitle"); }, errors::SubscriptOutOfRange},
        {"text box named as a label", [&] { design.Label("txtid"); }, errors::SubscriptOutOfRange},
        {"data field",
         [&] {
             design.TextBox("txtid").SetDataField("nocolumn");
             LayOut(design, KNow);
         },
         errors::ItemNotFound},
        {"data format",
         [&] {
             // Binds the box to a known field again first, since the case before left it on
             // "nocolumn", and that would raise ItemNotFound instead of the format's error.
             design.TextBox("txtid").SetDataField("id").SetDataFormat("qq");
             LayOut(design, KNow);
         },
         core::errors::InvalidProcedureCall},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorOf(c.call), c.error) << c.what;
}

TEST(Layout, LandscapePaperIsWideAndHoldsFewerLines)
{
    Design design = ListingDesign();
    // Turns the paper by swapping its width and height; the margins and bands keep their sizes.
    design.page().landscape = true;
    const auto rows = ListingRows(40);
    design.SetDataSource(rows.get());

    const Layout layout = LayOut(design, KNow);

    EXPECT_EQ(layout.paper, QSize(16838, 11906));
    // 11906 - 1152 - 1020 - 15 leaves room for 23 lines.
    ASSERT_EQ(layout.pages.size(), 2u);
    // 9719 twips are left and 24 lines need 9720, so the 24th misses by a single twip. The other
    // 17 rows go to the second page.
    EXPECT_EQ(layout.pages[0].Named("txtid").size(), 23u);
}

TEST(Layout, TellsItsProgressEveryThousandRowsAndAtTheEnd)
{
    Design design = testing::ListingDesign();
    const auto rows = testing::ListingRows(2500);
    design.SetDataSource(rows.get());
    std::vector<std::pair<int, int>> heard;
    // The measure is the default one, named because the progress callback comes after it in the
    // parameter list.
    LayOut(design, QDateTime(QDate(2026, 1, 5), QTime(9, 0)), MeasureText,
           [&](int done, int total) { heard.emplace_back(done, total); });
    // The first call comes before any row is laid out. The last batch has 500 rows, and its call
    // reports the real count instead of the next full step.
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, 2500}, {1000, 2500}, {2000, 2500}, {2500, 2500}}));
}

// Every item of every page, as text, to compare two layouts whole.
QStringList Printed(const Layout &layout)
{
    QStringList out;
    // The page number is the position within the given layout, so a page put alone into a layout
    // prints as page 0 wherever it came from.
    for (size_t p = 0; p < layout.pages.size(); ++p) {
        for (const Item &i : layout.pages[p].items) {
            out << QStringLiteral("%1 %2 %3 %4,%5,%6,%7 %8 %9 %10 %11")
                       .arg(p)
                       .arg(i.name, i.text)
                       .arg(i.rect.x())
                       .arg(i.rect.y())
                       .arg(i.rect.width())
                       .arg(i.rect.height())
                       .arg(i.font.points)
                       .arg(int(i.align))
                       .arg(i.wrap)
                       .arg(i.onLines);
        }
    }
    return out;
}

// Laid out a batch of rows at a time, a report is the one laid out at once,
// whatever the batch, and so is each page the run lays out again from where
// it starts (inside a group too); its pages show their totals only when it
// is done.
TEST(LayoutRun, LaysOutInBatchesAsLayOutDoesAtOnce)
{
    Design listing = ListingDesign();
    const auto rows = ListingRows(150);
    listing.SetDataSource(rows.get());
    Design grouped = ListingDesign();
    auto masters = ListingRows(40);
    // The groups have 0 to 4 lines in turn, 80 in all, so pages can start inside a group and some
    // groups are empty.
    for (int row = 0; row < 40; ++row)
        masters->AddChild(row, QStringLiteral("lines"), ListingRows(row % 5));
    grouped.SetDataSource(masters.get());
    grouped.SetDetailMember(QStringLiteral("lines"));
    grouped.AddSection(Section::Kind::GroupHeader, QStringLiteral("GroupHeader1"), 300)
        .AddTextBox(QStringLiteral("txtgroup"), {165, 30, 1290, 210}, QStringLiteral("name"));
    Design empty = ListingDesign();

    const struct {
        const char *name;
        const Design &design;
    } designs[] = {{"listing", listing}, {"grouped", grouped}, {"no rows", empty}};
    for (const auto &d : designs) {
        const Layout whole = LayOut(d.design, KNow);
        const QStringList atOnce = Printed(whole);
        // One row a batch stops at each possible place, 7 divides neither 150 nor 40 and so ends
        // on a short batch, and ProgressStep asks for more rows than any of these designs has.
        for (const int batch : {1, 7, ProgressStep}) {
            // The run keeps a reference to the design, which has to live as long as the run does.
            LayoutRun run(d.design, KNow);
            int advances = 0;
            while (!run.Advance(batch)) {
                ++advances;
                // Ends the test if a run never reports that it is done; the longest case, 150 rows
                // taken singly, stays far below this bound.
                ASSERT_LT(advances, 1000) << d.name;
                // The page being filled is held back until the run is done, so the ready pages
                // stay fewer than the final ones.
                EXPECT_LT(run.ReadyPages(), int(whole.pages.size())) << d.name;
                if (run.ReadyPages() > 0) {
                    // The index counts from 0 and the printed number from 1: with two pages ready,
                    // index 1 shows "2 of ?".
                    EXPECT_EQ(Only(run.ShownPage(run.ReadyPages() - 1), "Label1").text,
                              QStringLiteral("%1 of ?").arg(run.ReadyPages()))
                        << d.name;
                }
            }
            EXPECT_TRUE(run.Done());
            EXPECT_EQ(run.RowsDone(), run.RowCount());
            ASSERT_EQ(run.ReadyPages(), int(whole.pages.size()));
            // Both sides are wrapped as a layout of one page so that they get the same page number
            // in the text; the message names the real page.
            for (int p = 0; p < run.ReadyPages(); ++p)
                EXPECT_EQ(Printed({whole.caption, whole.paper, {run.ShownPage(p)}}),
                          Printed({whole.caption, whole.paper, {whole.pages[size_t(p)]}}))
                    << d.name << " page " << p + 1;
            // Taken after the pages were asked for singly, so it also shows that showing a page
            // leaves the run's result unchanged.
            EXPECT_EQ(Printed(run.Take()), atOnce) << d.name << " in batches of " << batch;
        }
    }
}

// A text takes as many lines as it needs so that none is wider than the
// box: broken between words, and inside a word that alone is wider.
TEST(Layout, MeasuredHeightIsThatOfLinesNoWiderThanTheBox)
{
    const Font regular, bold{QStringLiteral("Arial"), 8.25, true};
    for (const Font &font : {regular, bold}) {
        const QFontMetricsF metrics(TwipsFont(font));
        // Rounded up, so that a box of 3 * w surely holds three of these letters.
        const int w = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("W"))));
        const struct {
            QString text;
            int width, lines;
        } cases[] = {
            {QStringLiteral("Tan"), 9000, 1},
            {QStringLiteral("two\nlines"), 9000, 2},
            {QStringLiteral("WW WW WW"), 3 * w, 3},
            {QStringLiteral("WWWWWWWWWW"), 3 * w + 5, 4},
            {QStringLiteral("WW WWWWWWW"), 3 * w + 5, 4},
        };
        // In a box of 3 * w + 5 a line holds three letters, so ten take 3 + 3 + 3 + 1, four lines.
        // "WW WWWWWWW" takes one line for the first word and 3 + 3 + 1 for the second. A line
        // break in the text counts even in a wide box.
        for (const auto &c : cases) {
            // The measured height is a whole number and the font's line height is not, so the
            // tolerance is one twip a line.
            EXPECT_NEAR(MeasureText(c.text, font, c.width), c.lines * metrics.height(), c.lines)
                << c.text.toStdString() << " in " << c.width;
        }
    }
}

} // namespace
} // namespace report
