/*
 * Checks the two search dialogs of the gate by using them like a person at the desk: choose a
 * field, give a word or a day, click Search, then choose a row. The field decides which input is
 * shown and enabled, the selected result row decides which lines are listed, and OK or a double
 * click makes that row's id available to the caller. Both fixtures seed rows that must be found
 * next to rows that must not, so a filter that is too wide shows up as an extra entry.
 */
#include "desk/gate/gate_test_support.h"
#include "desk/gate/goods/frm_item_declared_search.h"
#include "desk/gate/property/frm_pr_search.h"

namespace desk::testing {
namespace {

using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::ClickItem;
using forms::testing::DoubleClickItem;
using forms::testing::PickDate;
using forms::testing::PressKey;

// The texts of one column of the list.
QStringList ColumnOf(const forms::ListView &list, int column)
{
    QStringList texts;
    // Sub-items stand for the columns after the first, so column 0 is read from the row's own
    // text.
    for (int row = 0; row < list.ListCount(); ++row)
        texts << (column == 0 ? list.ItemText(row) : list.SubItem(row, column));
    return texts;
}

// What the two searches share, shown on the declared items search.
class DeclaredSearchTest : public GateWindowTest {
protected:
    void SetUp() override
    {
        GateWindowTest::SetUp();
        // Listed: declarations with lines left behind.
        ann = AddDeclaration("A-1", true, Monday.addDays(-2), " O'Neil & Co ", "Ann 50%_off");
        // This declaration has one line left behind and one taken out, so it is listed and both of
        // its lines can be seen. Its company and name carry the apostrophe, percent sign and
        // underscore that the word searches rely on.
        AddDeclaredLine(ann, 1);
        AddDeclaredLine(ann, 2, true);
        dan = AddDeclaration("D-2", true, Monday.addDays(-1), "Bolt", "Dan");
        AddDeclaredLine(dan, 1);
        // The trailing blank must not make a second Bolt in the word list, and the small letters
        // must still match ANN. The blank company below should give no entry at all.
        AddDeclaredLine(AddDeclaration("B-3", true, Monday.addDays(-1), "Bolt ", "ann"), 1);
        AddDeclaredLine(AddDeclaration("C-4", true, Monday.addDays(-1), "  ", "Cy"), 1);
        // Never listed: all taken out, or still pending.
        AddDeclaredLine(AddDeclaration("X-5", true, Monday, "Gone Ltd", "Xena"), 1, true);
        AddDeclaredLine(AddDeclaration("P-6", false, Monday, "Here Ltd", "Pat"), 1);
        dialog.Show();
    }
    void Choose(const QString &field) { dialog.cboSearchBy.SetText(field); }
    void Search(const QString &word)
    {
        dialog.cboSearchWord.SetText(word);
        Click(dialog.cmdSearch);
    }
    QStringList Listed() const { return ColumnOf(dialog.lvwSearchResult, 1); }
    QString Found() const { return dialog.stbRecFound.PanelText(0); }
    QString LinesFound() const { return dialog.stbTotRec.PanelText(0); }

    qint64 ann = 0, dan = 0;
    gate::frmItemDeclaredSearch dialog;
};

TEST_F(DeclaredSearchTest, OpensWithTheFieldsAndNothingListed)
{
    EXPECT_EQ(dialog.Caption(), "Item Declared Not Taken Out (Search)");
    EXPECT_EQ(ComboItems(dialog.cboSearchBy), QStringList({"Identification Number", "Name", "Company", "Date In",
                                                           "All (Item Declared NOT Taken Out)"}));
    EXPECT_FALSE(dialog.cmdSearch.Enabled() || dialog.cmdOK.Enabled() || dialog.DTPOut.Visible());
    EXPECT_EQ(Found() + '/' + LinesFound(), "Record Found: 0/Record Found: 0");
    EXPECT_EQ(dialog.DTPOut.Value(), Monday);
    EXPECT_EQ(CaptionsThatDoNotFit(dialog), QStringList());
}

TEST_F(DeclaredSearchTest, AWordListHoldsTheDistinctTrimmedValuesOfTheListedDeclarationsOnly)
{
    Choose("Company");
    // The two Bolts become one entry and the blank company gives none. Gone Ltd and Here Ltd are
    // missing because their declarations are not listed.
    EXPECT_EQ(ComboItems(dialog.cboSearchWord), QStringList({"Bolt", "O'Neil & Co"}));
    EXPECT_FALSE(dialog.cmdSearch.Enabled());
    dialog.cboSearchWord.SetListIndex(0);
    EXPECT_TRUE(dialog.cmdSearch.Enabled());
    Choose("Identification Number");
    EXPECT_EQ(ComboItems(dialog.cboSearchWord), QStringList({"A-1", "B-3", "C-4", "D-2"}));
    EXPECT_EQ(dialog.cboSearchWord.Text(), "");
}

struct WordCase {
    const char *name;
    const char *field;
    const char *word;
    QStringList listed;
};

void PrintTo(const WordCase &c, std::ostream *os) { *os << c.name; }

class WordSearch : public DeclaredSearchTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(WordSearch, MatchesThePlainWordAnywhereInAnyCase)
{
    Choose(GetParam().field);
    Search(QString::fromUtf8(GetParam().word));
    EXPECT_EQ(Listed(), GetParam().listed);
    EXPECT_EQ(Found(), QStringLiteral("Record Found: %1").arg(GetParam().listed.size()));
    EXPECT_EQ(dialog.cmdOK.Enabled(), !GetParam().listed.isEmpty());
}

// The percent sign and the underscore must be taken literally: as SQL LIKE wildcards they would
// match all four names, not just Ann 50%_off. An apostrophe pasted into an SQL string would end it
// early. The fragment finds Ann, Dan and ann, in the order A-1, D-2, B-3, which is not that of the
// numbers. Gone belongs to a declaration with its one line taken out, so it finds nothing.
INSTANTIATE_TEST_SUITE_P(Words, WordSearch,
                         ::testing::Values(WordCase{"Fragment", "Name", "an", {"A-1", "D-2", "B-3"}},
                                           WordCase{"OtherCase", "Name", "ANN", {"A-1", "B-3"}},
                                           WordCase{"Percent", "Name", "%", {"A-1"}},
                                           WordCase{"Underscore", "Name", "_", {"A-1"}},
                                           WordCase{"Apostrophe", "Company", "o'n", {"A-1"}},
                                           WordCase{"TrimmedWord", "Identification Number", " d-2 ", {"D-2"}},
                                           WordCase{"Nothing", "Company", "Gone", {}}),
                         [](const auto &wordCase) { return std::string(wordCase.param.name); });

TEST_F(DeclaredSearchTest, TheDayAndAllSearchesNeedNoWord)
{
    // The date picker takes the place of the word box, and since it already holds a day, the
    // search can run at once.
    Choose("Date In");
    EXPECT_TRUE(dialog.DTPOut.Visible() && dialog.cmdSearch.Enabled());
    EXPECT_FALSE(dialog.cboSearchWord.Visible());
    // The 4th has three declarations; A-1 is from the 3rd and drops out.
    PickDate(dialog.DTPOut, Monday.addDays(-1));
    Click(dialog.cmdSearch);
    EXPECT_EQ(Listed(), QStringList({"D-2", "B-3", "C-4"}));
    EXPECT_EQ(ColumnOf(dialog.lvwSearchResult, 4).first(), "04 Jan 2026");
    EXPECT_EQ(ColumnOf(dialog.lvwSearchResult, 5).first(), "08:00 AM");

    Choose("All (Item Declared NOT Taken Out)");
    EXPECT_TRUE(dialog.cboSearchWord.Visible() && dialog.cmdSearch.Enabled());
    EXPECT_FALSE(dialog.cboSearchWord.Enabled() || dialog.lblSearchWord.Enabled() || dialog.DTPOut.Visible());
    EXPECT_EQ(dialog.lvwSearchResult.ListCount(), 0); // a new field empties the lists
    Click(dialog.cmdSearch);
    EXPECT_EQ(Listed(), QStringList({"A-1", "D-2", "B-3", "C-4"}));
}

TEST_F(DeclaredSearchTest, TheLinesFollowTheSelectedRowAndShowThoseTakenOutToo)
{
    Choose("All (Item Declared NOT Taken Out)");
    Click(dialog.cmdSearch);
    EXPECT_EQ(Found(), "Record Found: 4");
    EXPECT_TRUE(dialog.lvwSearchResult.HasFocus());
    // The search selects its first row, so the lines of A-1 appear without a click. The line taken
    // out is shown with its day and time, though it is not what got A-1 listed.
    EXPECT_EQ(ListRows(dialog.lvwLines), QStringList({"1|M1|D1|1|||", "2|M2|D2|1||05 Jan 2026|05:00 PM"}));
    EXPECT_EQ(LinesFound(), "Record Found: 2");
    ClickItem(dialog.lvwSearchResult, 1);
    EXPECT_EQ(ColumnOf(dialog.lvwLines, 1), QStringList({"M1"}));
    EXPECT_EQ(LinesFound(), "Record Found: 1");
    PressKey(dialog, Qt::Key_Up);
    EXPECT_EQ(dialog.lvwSearchResult.SelectedIndex(), 0);
    EXPECT_EQ(LinesFound(), "Record Found: 2");

    Choose("Company");
    // A search without a hit has to empty the lines too, or those of the earlier row would remain.
    Search("nobody");
    EXPECT_EQ(dialog.lvwSearchResult.ListCount() + dialog.lvwLines.ListCount(), 0);
    EXPECT_EQ(Found() + '/' + LinesFound(), "Record Found: 0/Record Found: 0");
    EXPECT_FALSE(dialog.cmdOK.Enabled());
}

TEST_F(DeclaredSearchTest, ABlankWordOrTheSameFieldAgainChangesNothing)
{
    Choose("Name");
    Search("Dan");
    ASSERT_EQ(Listed(), QStringList({"D-2"}));
    // The button can be clicked with a word of blanks, but the search is ignored and the earlier
    // result stays.
    Search("   ");
    EXPECT_TRUE(dialog.cmdSearch.Enabled());
    EXPECT_EQ(Listed(), QStringList({"D-2"}));
    // Puts a word back first: choosing another field would clear it, so its survival shows that
    // choosing the same field again is ignored.
    dialog.cboSearchWord.SetText("Dan");
    Choose("Name");
    EXPECT_EQ(dialog.cboSearchWord.Text(), "Dan");
    EXPECT_EQ(Listed(), QStringList({"D-2"}));
    EXPECT_TRUE(dialog.cmdOK.Enabled());
}

TEST_F(DeclaredSearchTest, OkOrADoubleClickChoosesTheSelectedRowAndCancelChoosesNone)
{
    Choose("All (Item Declared NOT Taken Out)");
    Click(dialog.cmdSearch);
    // Row 1 is D-2, so the id must be the one in dan and not that of the row selected first.
    ClickItem(dialog.lvwSearchResult, 1);
    Click(dialog.cmdOK);
    EXPECT_FALSE(dialog.IsLoaded());
    EXPECT_TRUE(dialog.ItemSelected());
    EXPECT_EQ(dialog.ItemDeclarationID(), dan);

    gate::frmItemDeclaredSearch twice;
    twice.Show();
    twice.cboSearchBy.SetText("Identification Number");
    twice.cboSearchWord.SetText("A-1");
    Click(twice.cmdSearch);
    DoubleClickItem(twice.lvwSearchResult, 0);
    EXPECT_TRUE(twice.ItemSelected());
    EXPECT_EQ(twice.ItemDeclarationID(), ann);

    gate::frmItemDeclaredSearch cancelled;
    cancelled.Show();
    cancelled.cboSearchBy.SetText("All (Item Declared NOT Taken Out)");
    Click(cancelled.cmdSearch);
    // The search had found rows to choose from, yet Cancel must not report one.
    Click(cancelled.cmdCancel);
    EXPECT_FALSE(cancelled.ItemSelected());

    gate::frmItemDeclaredSearch empty;
    empty.Show();
    empty.close(); // the close box
    EXPECT_FALSE(empty.IsLoaded() || empty.ItemSelected());
}

// The release search: the same dialog over the open releases.
class ReleaseSearchTest : public GateWindowTest {
protected:
    void SetUp() override
    {
        GateWindowTest::SetUp();
        open = AddRelease("B-1", "E7", Monday.addDays(-1));
        for (int line : {1, 2, 3})
            AddReleasedLine(open, line, true);
        AddReleasedLine(open, 4, true, true);
        AddReleasedLine(open, 5, false);
        const qint64 back = AddRelease("B-2", "E8", Monday.addDays(-1));
        AddReleasedLine(back, 1, true, true);
        AddReleasedLine(AddRelease("B-3", "E9", Monday), 1, false);
        dialog.Show();
    }
    qint64 open = 0;
    gate::frmPRSearch dialog;
};

TEST_F(ReleaseSearchTest, OffersOnlyOpenReleasesOnceWithTheirReturnableLines)
{
    EXPECT_EQ(dialog.Caption(), "Property Release to be Returned (Search)");
    EXPECT_EQ(ComboItems(dialog.cboSearchBy),
              QStringList({"Identification Number", "Bearer Name", "Bearer Company", "Employee Number", "Employee Name",
                           "Employee Department", "Date Property Released", "All (Property Release to be Returned)"}));
    dialog.cboSearchBy.SetText("Employee Number");
    EXPECT_EQ(ComboItems(dialog.cboSearchWord), QStringList({"E7"}));
    dialog.cboSearchBy.SetText("All (Property Release to be Returned)");
    Click(dialog.cmdSearch);
    // One row, though three lines are still out: a plain join with those lines would list the
    // release three times.
    EXPECT_EQ(ColumnOf(dialog.lvwSearchResult, 0), QStringList({QString::number(open)}));
    EXPECT_EQ(ColumnOf(dialog.lvwSearchResult, 7), QStringList({"04 Jan 2026"}));
    EXPECT_EQ(ColumnOf(dialog.lvwLines, 0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(ColumnOf(dialog.lvwLines, 4).first(), "12 Jan 2026");
    EXPECT_EQ(ColumnOf(dialog.lvwLines, 5), QStringList({"", "", "", "05 Jan 2026"}));
    EXPECT_EQ(dialog.stbTotRec.PanelText(0), "Record Found: 4");
    EXPECT_EQ(CaptionsThatDoNotFit(dialog), QStringList());

    dialog.cboSearchBy.SetText("Date Property Released");
    Click(dialog.cmdSearch); // today's release is not open
    EXPECT_EQ(dialog.lvwSearchResult.ListCount(), 0);
    PickDate(dialog.DTPOut, Monday.addDays(-1));
    Click(dialog.cmdSearch);
    DoubleClickItem(dialog.lvwSearchResult, 0);
    EXPECT_TRUE(dialog.ItemSelected());
    EXPECT_EQ(dialog.PropertyReleaseID(), open);
}

} // namespace
} // namespace desk::testing
