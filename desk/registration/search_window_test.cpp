// The search group of the Visitor Registration tab.

#include "registration_window_test.h"

#include "testing/rows.h"

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

// Two visitors are on site, and a third is known but has no visit, which separates "not on site"
// from "on site" in the searches. The rows are stored before the window opens.
class SearchWindowTest : public RegistrationWindowTest {
protected:
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        OnSite(Card, QStringLiteral("Tan Ah Kow"), QStringLiteral("V01"));
        // A number stored with all 16 characters, unlike Card, which has 12.
        OnSite(QStringLiteral("9002020266661234"), QStringLiteral("Lee Mei"), QStringLiteral("V02"));
        // Only a master row, with no registration to go with it.
        MasterRow(QStringLiteral("700303037777"), QStringLiteral("Not On Site")).Insert();
        Open();
    }
    // The letter typed, the value box entered, the value set, Search pressed.
    void Search(const QString &letter, const QString &value)
    {
        Type(Reg().TxtReg_SearchType, letter);
        FocusTo(Reg().ComboReg_Search);
        Reg().ComboReg_Search.SetText(value);
        Click(Reg().CmdReg_Search);
    }
    // Copies the search box's entries in the order shown, so a test can compare them in one go.
    QStringList List()
    {
        QStringList entries;
        for (int i = 0; i < Reg().ComboReg_Search.ListCount(); ++i)
            entries << Reg().ComboReg_Search.List(i);
        return entries;
    }
};

// Follows a name search from letter to result: the letter is turned to upper case, entering the
// value box fills its list, and a chosen "name(number)" entry shows that visit. Afterwards the
// letter and the list are cleared and the focus rests on the switch's off option.
TEST_F(SearchWindowTest, ANameFromTheListShowsThatVisit)
{
    Type(Reg().TxtReg_SearchType, QStringLiteral("n"));
    EXPECT_EQ(Reg().TxtReg_SearchType.Text(), QStringLiteral("N"));
    FocusTo(Reg().ComboReg_Search);
    // Tan Ah Kow was stored first, so the list does not simply follow the order of storing.
    EXPECT_EQ(List(), (QStringList{"Lee Mei(9002020266661234)", "Tan Ah Kow(800101015555)"}));
    Reg().ComboReg_Search.SetText(QStringLiteral("Lee Mei(9002020266661234)"));
    Click(Reg().CmdReg_Search);
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SEARCH"));
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QStringLiteral("9002020266661234"));
    EXPECT_EQ(Reg().ComboReg_Badge.Text(), QStringLiteral("V02"));
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("Lee Mei"));
    EXPECT_TRUE(Reg().CmdRecapture.Enabled());
    EXPECT_EQ(Reg().TxtReg_SearchType.Text(), QString());
    EXPECT_EQ(List(), QStringList());
    EXPECT_TRUE(Reg().RegOptionOff.HasFocus());
}

TEST_F(SearchWindowTest, ANumberOrACompanyFindsTheVisitOnSite)
{
    // The card's 16 characters find a visit stored under its first 12.
    Search(QStringLiteral("I"), Card + QStringLiteral("4321"));
    EXPECT_EQ(Reg().ComboReg_Id.Text(), Card);
    // Typed in lower case against the stored "Acme Works". Both visitors on site have this
    // company, and the visit expected is Card's.
    Search(QStringLiteral("C"), QStringLiteral("acme works"));
    EXPECT_EQ(Reg().ComboReg_Id.Text(), Card);
}

// The number is in the master table, yet the search reports no record, because only visits on site
// count. The identity box stays empty and the window is in search mode.
TEST_F(SearchWindowTest, AVisitorNotOnSiteIsNotFound)
{
    boxes->Expect(Box(QStringLiteral("Record Does Not Exist."), forms::vbExclamation));
    Search(QStringLiteral("I"), QStringLiteral("700303037777"));
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QString());
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SEARCH"));
}

// Covers two refusals: a search letter typed during a new entry, and an apostrophe in the search
// value.
TEST_F(SearchWindowTest, TheLetterBoxTakesOnlyTheThreeLettersAndEndsAPendingEntry)
{
    // Puts the window into a new entry, which the letter box then has to end.
    Click(Reg().CmdNewReg);
    Reg().ComboReg_Id.SetText(QString());
    boxes->Expect(
        Box(QStringLiteral("Search And Registration cannot be performed at the same time!"), forms::vbExclamation));
    // Neither letter is a search kind, so the box ends up empty; the single expected message is
    // the one about the pending entry.
    Type(Reg().TxtReg_SearchType, QStringLiteral("xq"));
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SAVE"));
    EXPECT_EQ(Reg().TxtReg_SearchType.Text(), QString());
    boxes->Expect(Box(QStringLiteral("System will not allow ' in the entry!"), forms::vbExclamation));
    Type(Reg().TxtReg_SearchType, QStringLiteral("c"));
    FocusTo(Reg().ComboReg_Search);
    Reg().ComboReg_Search.SetText(QStringLiteral("O'Hara"));
    // Leaving the value box is what triggers the check, and the refused value keeps the focus
    // there.
    FocusTo(Reg().CmdReg_Search);
    EXPECT_TRUE(Reg().ComboReg_Search.HasFocus());
}

} // namespace
} // namespace desk::testing
