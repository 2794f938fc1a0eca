// The search group of the Visitor Registration tab.

#include "desk/registration/registration_window_test.h"

#include "desk/testing/rows.h"

#include "desk/base/session.h"
#include "platform/db/connection.h"

#include <functional>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

// Starts each test with two visitors on site and a third known only to the visitor table, so that
// a search can tell a person on record from a person on site.
class SearchWindowTest : public RegistrationWindowTest {
protected:
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        OnSite(Card, QStringLiteral("Tan Ah Kow"), QStringLiteral("V01"));
        OnSite(QStringLiteral("9002020266661234"), QStringLiteral("Lee Mei"), QStringLiteral("V02"));
        MasterRow(QStringLiteral("700303037777"), QStringLiteral("Not On Site")).Insert();
        Open();
    }
    // The letter typed, the value box entered, the value set, Search pressed.
    void Search(const QString &letter, const QString &value)
    {
        // The focus has to leave the letter box before the value is set. Its LostFocus handler
        // empties the value box, fills the list for the letter and keeps the search key that the
        // Search button needs; a value set earlier would be wiped.
        Type(Reg().TxtReg_SearchType, letter);
        FocusTo(Reg().ComboReg_Search);
        Reg().ComboReg_Search.SetText(value);
        Click(Reg().CmdReg_Search);
    }
    QStringList List()
    {
        QStringList entries;
        for (int i = 0; i < Reg().ComboReg_Search.ListCount(); ++i)
            entries << Reg().ComboReg_Search.List(i);
        return entries;
    }
};

// Follows one search from the letter to the visit shown. The letter box filters the key, leaving
// it loads the list, and Search resolves the chosen entry to a visit, fills the tab and then
// clears the search group for the next use.
TEST_F(SearchWindowTest, ANameFromTheListShowsThatVisit)
{
    Type(Reg().TxtReg_SearchType, QStringLiteral("n"));
    EXPECT_EQ(Reg().TxtReg_SearchType.Text(), QStringLiteral("N"));
    FocusTo(Reg().ComboReg_Search);
    // An entry is the name followed by the number in brackets. Lee Mei comes first although stored
    // second, and the visitor who is not on site is not offered.
    EXPECT_EQ(List(), (QStringList{"Lee Mei(9002020266661234)", "Tan Ah Kow(800101015555)"}));
    Reg().ComboReg_Search.SetText(QStringLiteral("Lee Mei(9002020266661234)"));
    Click(Reg().CmdReg_Search);
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SEARCH"));
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QStringLiteral("9002020266661234"));
    EXPECT_EQ(Reg().ComboReg_Badge.Text(), QStringLiteral("V02"));
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("Lee Mei"));
    EXPECT_TRUE(Reg().CmdRecapture.Enabled());
    // The letter, the value and the list are emptied at the end of a search, and the focus is
    // moved to the Off option. The next search therefore has to start from the letter box again.
    EXPECT_EQ(Reg().TxtReg_SearchType.Text(), QString());
    EXPECT_EQ(List(), QStringList());
    EXPECT_TRUE(Reg().RegOptionOff.HasFocus());
}

TEST_F(SearchWindowTest, ANumberOrACompanyFindsTheVisitOnSite)
{
    // The card's 16 characters find a visit stored under its first 12.
    Search(QStringLiteral("I"), Card + QStringLiteral("4321"));
    // The value searched was 8001010155554321, while the visit is stored under 800101015555.
    EXPECT_EQ(Reg().ComboReg_Id.Text(), Card);
    // The company is stored as Acme Works, so the lower-case value also shows that case does not
    // matter.
    Search(QStringLiteral("C"), QStringLiteral("acme works"));
    EXPECT_EQ(Reg().ComboReg_Id.Text(), Card);
}

// The number exists in the visitor table but has no visit on site. The search answers with a plain
// message, leaves the number box empty and still ends in Search mode, since the click handler sets
// that mode after all its branches.
TEST_F(SearchWindowTest, AVisitorNotOnSiteIsNotFound)
{
    boxes->Expect(Box(QStringLiteral("Record Does Not Exist."), forms::VbExclamation));
    Search(QStringLiteral("I"), QStringLiteral("700303037777"));
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QString());
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SEARCH"));
}

TEST_F(SearchWindowTest, TheLetterBoxTakesOnlyTheThreeLetters)
{
    // KeyPress turns both keys into 0, which drops them before they reach the box.
    Type(Reg().TxtReg_SearchType, QStringLiteral("xq"));
    EXPECT_EQ(Reg().TxtReg_SearchType.Text(), QString());
    Type(Reg().TxtReg_SearchType, QStringLiteral("c"));
    EXPECT_EQ(Reg().TxtReg_SearchType.Text(), QStringLiteral("C"));
}

// Entering the letter box while an entry is pending (a Tab key too many, a
// stray click) is refused: the entry stays as typed, the focus goes back to
// Save, and Save still stores it.
TEST_F(SearchWindowTest, TheLetterBoxEnteredDuringAnEntryKeepsIt)
{
    // start brings the tab into a pending entry, question is the box that Save then asks, and
    // stored is the query whose single value must equal expected once the entry is saved.
    const struct {
        const char *name;
        std::function<void()> start;
        QString question, stored, expected;
    } cases[] = {
        {"check-in",
         [&] {
             StartCheckIn(QStringLiteral("900202029999"));
             FillVisit(QStringLiteral("V03"));
         },
         QStringLiteral("Confirm To Save?"), QStringLiteral("SELECT Badge FROM Registration WHERE Id = '900202029999'"),
         QStringLiteral("V03")},
        {"correction",
         [&] {
             Click(Reg().CmdEditReg);
             Type(Reg().ComboReg_Id, Card);
             FocusTo(Reg().TxtReg_Name);
             Reg().TxtReg_Purpose.SetText(QStringLiteral("Audit"));
         },
         QStringLiteral("Confirm To Update?"),
         QStringLiteral("SELECT Purpose FROM Registration WHERE Id = '") + Card + u'\'', QStringLiteral("Audit")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        // The purpose and the mode differ from case to case, so they are noted after start and
        // compared once the search has been refused.
        const QString purpose = Reg().TxtReg_Purpose.Text();
        const RecordMode mode = window->RegMode;
        boxes->Expect(
            Box(QStringLiteral("Search And Registration cannot be performed at the same time!"), forms::VbExclamation));
        // The GotFocus handler warns and returns before it switches browsing off and closes the
        // recordsets, so the pending entry keeps what it works on.
        FocusTo(Reg().TxtReg_SearchType);
        EXPECT_EQ(window->RegMode, mode);
        EXPECT_EQ(Reg().TxtReg_Purpose.Text(), purpose);
        EXPECT_EQ(window->ActiveControl(), &Reg().CmdSaveReg);
        EXPECT_TRUE(Reg().CmdSaveReg.Enabled());
        SaveConfirmed(c.question);
        EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SAVE"));
        // Reading the table back proves that the entry could still be saved, and was not merely
        // left on the screen.
        EXPECT_EQ(Scalar(c.stored).ToString(), c.expected);
    }
}

// The value is searched as a value: a name or company with an apostrophe,
// stored by a check-in and offered by the list, finds its visit.
TEST_F(SearchWindowTest, AnApostropheIsSearchedLikeAnyOtherCharacter)
{
    // Both the name and the company get an apostrophe, so that the letters N and C are each tried
    // with one.
    const QString id = QStringLiteral("700404041111");
    OnSite(id, QStringLiteral("Ann O'Brien"), QStringLiteral("V03"));
    DbConnection().Execute(QStringLiteral("UPDATE Master SET Company = ? WHERE Id = ?"),
                           {QStringLiteral("D'Arcy & Sons"), id});
    const struct {
        const char *letter;
        QString value;
    } cases[] = {
        {"N", QStringLiteral("Ann O'Brien(700404041111)")},
        {"N", QStringLiteral("Ann O'Brien")},
        {"C", QStringLiteral("D'Arcy & Sons(700404041111)")},
        {"C", QStringLiteral("d'arcy & sons")},
    };
    for (const auto &c : cases) {
        Type(Reg().TxtReg_SearchType, QLatin1String(c.letter));
        FocusTo(Reg().ComboReg_Search);
        // Values that end in a bracket are whole list entries and must be offered by the list. The
        // others are typed by hand: a bare name, and a company in small letters.
        if (c.value.endsWith(u')')) {
            EXPECT_TRUE(List().contains(c.value)) << c.value.toStdString();
        }
        Reg().ComboReg_Search.SetText(c.value);
        // Moving to the button runs the LostFocus handler of the value box. The check that follows
        // shows that the focus arrived and was not sent back by a refusal.
        FocusTo(Reg().CmdReg_Search);
        EXPECT_EQ(window->ActiveControl(), &Reg().CmdReg_Search);
        Click(Reg().CmdReg_Search);
        EXPECT_EQ(Reg().ComboReg_Id.Text(), id) << c.value.toStdString();
        EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("Ann O'Brien"));
    }
    // Checked once after all four searches: no message box may have come up in any of them.
    EXPECT_TRUE(boxes->Shown().empty());
}

} // namespace
} // namespace desk::testing
