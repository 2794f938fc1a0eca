// The Badge Number tab, and through it the record tab pattern every
// reference tab shares: entries, navigation, rights and the search.

#include "desk/registration/reference/reference_tab_test_support.h"

#include "desk/base/session.h"
#include "desk/testing/rows.h"
#include "platform/core/datetime_format.h"
#include "platform/db/connection.h"

namespace desk::testing {
namespace {

using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

// Drives the badge tab through its own controls and checks the outcome in three places: the tab's
// fields, the window's BadgeDeptMode and the Badge table. The tests count on three stored badges,
// V01 to V03, and on 5 March 2026 as the current day. Message boxes are scripted with
// boxes->Expect before the action that raises them, so an expectation moved below its click comes
// too late. Some steps type and move the focus to set off the lookups, while others set the text
// directly to keep clear of them.
class BadgeTabTest : public ReferenceTabTest {
protected:
    BadgeTabTest() : ReferenceTabTest(2) {}
    registration::BadgeTab &Tab() { return window->tabBadge; }
    // Edit or Delete, then the badge typed and the number box left.
    void Choose(forms::CommandButton &button, const QString &badge)
    {
        // The button comes first because the mode it sets decides what a number means: a stored
        // badge is refused in New but loaded in Edit.
        Click(button);
        Type(Tab().combobadge_no, badge);
        // This leaves the number box and enters the description box, which brings in the checks
        // tied to the focus. Typing the number does not load the badge.
        FocusTo(Tab().txtbadge_desc);
    }
    // The question names the path taken, Save, Update or Delete, so passing its text also checks
    // that the tab is in the right mode.
    void Save(const QString &question) { SaveWith(Tab().CmdSaveBadge, question); }
    QString Mode() const { return ModeWord(window->BadgeDeptMode); }
    // Counted in the table and not through rsBadge, which the tab has released once a save is
    // done.
    long Badges() { return Count(QStringLiteral("SELECT count(*) FROM Badge")); }
};

TEST_F(BadgeTabTest, ABadgeIsAddedChangedAndDeleted)
{
    EXPECT_EQ(CaptionsThatDoNotFit(*window), QStringList());
    Click(Tab().CmdNewBadge);
    EXPECT_EQ(Mode(), QStringLiteral("NEW"));
    EXPECT_EQ(Tab().txtBadge_date.Text(), QStringLiteral("05 Mar 2026"));
    // The list is empty during a new entry and is filled again after the save, where V10 stands
    // last.
    EXPECT_EQ(Tab().combobadge_no.ListCount(), 0);
    // Nineteen characters are typed and the box keeps the first ten, "V10-LONGER".
    Type(Tab().combobadge_no, QStringLiteral("V10-LONGER-THAN-TEN"));
    EXPECT_EQ(Tab().combobadge_no.Text(), QStringLiteral("V10-LONGER"));
    Tab().combobadge_no.SetText(QStringLiteral("V10"));
    Type(Tab().txtbadge_desc, QStringLiteral("Contractor"));
    Save(QStringLiteral("Confirm To Save?"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT badge_desc FROM Badge WHERE badge_no = 'V10'")).ToString(), "Contractor");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT badge_date FROM Badge WHERE badge_no = 'V10'")).ToDate(), Today);
    EXPECT_EQ(Mode(), QStringLiteral("SAVE"));
    EXPECT_EQ(Tab().combobadge_no.Text(), QString());
    EXPECT_EQ(Tab().combobadge_no.List(Tab().combobadge_no.ListCount() - 1), QStringLiteral("V10"));
    // The recordset is gone after the save, so the Edit that follows starts without one left open.
    EXPECT_FALSE(Tab().rsBadge);
    EXPECT_TRUE(Tab().CmdNewBadge.Enabled());

    Choose(Tab().CmdEditBadge, QStringLiteral("V10"));
    EXPECT_EQ(Tab().txtbadge_desc.Text(), QStringLiteral("Contractor"));
    EXPECT_EQ(Tab().txtBadge_date.Text(), QStringLiteral("05 Mar 2026"));
    Tab().txtbadge_desc.SetText(QStringLiteral("Vendor"));
    Save(QStringLiteral("Confirm To Update?"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT badge_desc FROM Badge WHERE badge_no = 'V10'")).ToString(), "Vendor");

    Click(Tab().CmdDelBadge);
    Type(Tab().combobadge_no, QStringLiteral("V10"));
    // Goes straight to Save and skips the description box, so the lookup must also work when only
    // the number box is left.
    FocusTo(Tab().CmdSaveBadge);
    // The chosen badge is shown locked: it can only be deleted or let go.
    EXPECT_FALSE(Tab().combobadge_no.Enabled());
    EXPECT_FALSE(Tab().txtbadge_desc.Enabled());
    Save(QStringLiteral("Confirm To Delete?"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM Badge WHERE badge_no = 'V10'")).ToLong(), 0);
    EXPECT_EQ(Mode(), QStringLiteral("SAVE"));
}

// A badge that a visit or a vehicle has held stays, whoever holds it.
TEST_F(BadgeTabTest, ABadgeThatWasHeldIsNotDeleted)
{
    // The same text is used for all three kinds of holder, both when the number is looked up and
    // when Save is clicked.
    const QString refusal = QStringLiteral(
        "Unable to Delete this Badge Number. Badge Number has been issued to Visitor/Contractor/Vendor.");
    // The two histories differ: a finished visit still blocks the delete, while a vehicle blocks
    // it only until it has gone out.
    struct Case {
        const char *name;
        std::function<void()> hold;
        bool deleted;
    } cases[] = {
        {"worn at the desk", [&] { OnSite(Card, QStringLiteral("Tan"), QStringLiteral("V01")); }, false},
        {"kept by a finished visit",
         [] { RegistrationOutRow(Card, Today, Today).Set(QStringLiteral("Badge"), QStringLiteral("V01")).Insert(); },
         false},
        {"held by a vehicle inside",
         [] {
             // Date_Out is left unset, which is what makes the vehicle count as inside.
             VehicleRegistrationRow(Card)
                 .Set(QStringLiteral("BadgeNo"), QStringLiteral("V01"))
                 .Set(QStringLiteral("Date_In"), Today)
                 .Insert();
         },
         false},
        {"given back by a vehicle gone out",
         [] {
             VehicleRegistrationRow(Card)
                 .Set(QStringLiteral("BadgeNo"), QStringLiteral("V01"))
                 .Set(QStringLiteral("Date_In"), Today)
                 .Set(QStringLiteral("Date_Out"), Today)
                 .Insert();
         },
         true},
    };
    // The one case that deletes V01 must stay last, since the cases before it need the badge still
    // stored.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a row left by an earlier case would go on holding V01, and the last case
        // would be refused too.
        for (const char *table : {"Registration", "RegistrationOut", "VehicleRegistration", "Master"})
            DbConnection().Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        c.hold();
        if (!c.deleted)
            boxes->Expect(Box(refusal, forms::VbExclamation));
        Choose(Tab().CmdDelBadge, QStringLiteral("V01"));
        if (!c.deleted) {
            // Save checks again by itself and refuses before any confirmation is asked, so no
            // question is expected here.
            boxes->Expect(Box(refusal, forms::VbExclamation));
            Click(Tab().CmdSaveBadge);
            // The refusal unlocks the number box and stays in DEL so another number can be given.
            // Cancel then ends the entry before the next case.
            EXPECT_TRUE(Tab().combobadge_no.Enabled());
            EXPECT_EQ(Mode(), QStringLiteral("DEL"));
            Click(Tab().CmdCancelBadge);
        } else {
            Save(QStringLiteral("Confirm To Delete?"));
        }
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM Badge WHERE badge_no = 'V01'")).ToLong(),
                  c.deleted ? 0 : 1);
    }
}

TEST_F(BadgeTabTest, ANumberTakenIsRefusedAtTheDescriptionAndAgainAfterTheConfirmation)
{
    Click(Tab().CmdNewBadge);
    boxes->Expect(Box(QStringLiteral("Record already Exist."), forms::VbExclamation));
    // Small letters make no difference: "v02" is taken because V02 is stored.
    Type(Tab().combobadge_no, QStringLiteral("v02"));
    FocusTo(Tab().txtbadge_desc);
    EXPECT_TRUE(Tab().combobadge_no.HasFocus());
    // Setting the text does not enter the description box, so the taken number gets as far as Save
    // without a second refusal there.
    Tab().txtbadge_desc.SetText(QStringLiteral("Spare"));
    // Two boxes in this order: Save looks for a duplicate only after the user has answered Yes.
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box(QStringLiteral("Record already Exist."), forms::VbExclamation));
    Click(Tab().CmdSaveBadge);
    EXPECT_EQ(Badges(), 3);
    EXPECT_EQ(Mode(), QStringLiteral("NEW"));

    // "On" is refused while the entry is open; "No" writes nothing either.
    boxes->Expect(Box(QStringLiteral("Please complete your entry!"), forms::VbExclamation));
    // The refused switch falls back to Off and the focus goes to Save, pointing the user at the
    // open entry.
    Tab().BadgeOptionOn.SetValue(true);
    EXPECT_TRUE(Tab().BadgeOptionOff.Value());
    EXPECT_TRUE(Tab().CmdSaveBadge.HasFocus());
    // V11 is free, so only the answer No can keep the count at three.
    Tab().combobadge_no.SetText(QStringLiteral("V11"));
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbNo));
    Click(Tab().CmdSaveBadge);
    EXPECT_EQ(Badges(), 3);
    EXPECT_EQ(Mode(), QStringLiteral("NEW"));
}

TEST_F(BadgeTabTest, TheSavesChecksRefuseInTheirOrder)
{
    // Each row expects a single box, so these refusals come before the confirmation. Two spaces
    // count as a blank description. The Del row has no description and still gets as far as the
    // missing record, so that check is left out when deleting.
    struct Case {
        RecordMode mode;
        const char *number, *description, *message;
    } cases[] = {
        {RecordMode::New, "", "Spare", "Badge Number Cannot Be Blank!"},
        {RecordMode::New, "V20", "  ", "Description Cannot Be Blank!"},
        {RecordMode::Edit, "V01", "", "Description Cannot Be Blank!"},
        {RecordMode::Edit, "V77", "Spare", "Record does not Exist."},
        {RecordMode::Del, "V77", "", "Record does not Exist."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // The mode is set by the matching button and not by the test, so the fields are prepared
        // as for a user.
        Click(c.mode == RecordMode::New    ? Tab().CmdNewBadge
              : c.mode == RecordMode::Edit ? Tab().CmdEditBadge
                                           : Tab().CmdDelBadge);
        Tab().combobadge_no.SetText(QLatin1String(c.number));
        Tab().txtbadge_desc.SetText(QLatin1String(c.description));
        boxes->Expect(Box(QLatin1String(c.message), forms::VbExclamation));
        // Save alone: no lookup on the way there.
        Tab().CmdSaveBadge_Click();
        // A refusal keeps the entry open in its mode; Cancel is what frees the tab for the next
        // row.
        EXPECT_EQ(window->BadgeDeptMode, c.mode);
        Click(Tab().CmdCancelBadge);
        EXPECT_EQ(Mode(), QStringLiteral("CANCEL"));
    }
    EXPECT_EQ(Badges(), 3);
}

TEST_F(BadgeTabTest, NavigationShowsNoMessageAtEitherEnd)
{
    Tab().BadgeOptionOn.SetValue(true);
    EXPECT_EQ(Mode(), QStringLiteral("NORMAL"));
    // The first row is current but not shown.
    EXPECT_EQ(Tab().combobadge_no.Text(), QString());
    // The first Next shows V02 and not V01, because V01 was already the current row.
    Tab().CmdNextBadge.Click();
    EXPECT_EQ(Tab().combobadge_no.Text(), QStringLiteral("V02"));
    Tab().CmdEndBadge.Click();
    // Next at the end leaves V03 on show, and the Prev after it shows V03 again and not V02: the
    // extra step past the last row has to be taken back first.
    Tab().CmdNextBadge.Click();
    EXPECT_EQ(Tab().combobadge_no.Text(), QStringLiteral("V03"));
    Tab().CmdPrevBadge.Click();
    EXPECT_EQ(Tab().combobadge_no.Text(), QStringLiteral("V03"));
    Tab().CmdTopBadge.Click();
    EXPECT_EQ(Tab().combobadge_no.Text(), QStringLiteral("V01"));
    EXPECT_EQ(Tab().txtbadge_desc.Text(), QStringLiteral("Visitor"));
    Tab().CmdPrevBadge.Click();
    EXPECT_EQ(Tab().combobadge_no.Text(), QStringLiteral("V01"));
    // Leaving End goes round to Top.
    FocusTo(Tab().CmdEndBadge);
    FocusTo(Tab().CmdNewBadge);
    EXPECT_TRUE(Tab().CmdTopBadge.HasFocus());
    // "On" on this tab leaves another tab's switch alone; "Off" stops browsing.
    EXPECT_TRUE(window->tabDept.DeptOptionOff.Value());
    Tab().BadgeOptionOff.SetValue(true);
    EXPECT_FALSE(Tab().CmdTopBadge.Enabled());
}

TEST_F(BadgeTabTest, EditAndDeleteNeedTheUsersRights)
{
    // There is no WHERE, so every user loses both rights, whoever is signed in.
    DbConnection().Execute(QStringLiteral("UPDATE Passwords SET usrModify = 0, usrDelete = 0"));
    boxes->Expect(Box(QStringLiteral("User is not allowed to perform Edit task."), forms::VbExclamation));
    Click(Tab().CmdEditBadge);
    boxes->Expect(Box(QStringLiteral("User is not allowed to perform Delete task."), forms::VbExclamation));
    Click(Tab().CmdDelBadge);
    // A refused click must not begin an entry: the mode stays as it was and Save stays disabled.
    EXPECT_EQ(Mode(), QStringLiteral("NORMAL"));
    EXPECT_FALSE(Tab().CmdSaveBadge.Enabled());
}

TEST_F(BadgeTabTest, TheSearchFindsByNumberAndByDescription)
{
    BadgeRow(QStringLiteral("T01"), QStringLiteral("Truck")).Insert();
    // Only the tab's letters pass, shown in capitals.
    Type(Tab().txtsearchid, QStringLiteral("x1d"));
    EXPECT_EQ(Tab().txtsearchid.Text(), QStringLiteral("D"));
    // Entering the box fills it for the chosen letter. T01 makes four badges, and it is listed
    // first although it was added last.
    FocusTo(Tab().ComboSearch);
    ASSERT_EQ(Tab().ComboSearch.ListCount(), 4);
    EXPECT_EQ(Tab().ComboSearch.List(0), QStringLiteral("Truck(T01)"));

    // A null found means the search must fail. "Visitor(V99)" has the list's form but names no
    // stored badge, and it must not fall back to the badges described as Visitor.
    struct Case {
        const char *letter, *value, *found;
    } cases[] = {
        {"D", "Visitor(V02)", "V02"}, // the list's form, by the computed column
        {"D", "truck", "T01"},        // any other text, by the description
        {"B", "v03", "V03"},          {"B", "V99", nullptr}, {"D", "Visitor(V99)", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // The letter is typed again on each pass because a search clears it, whether or not it
        // found a badge.
        Type(Tab().txtsearchid, QLatin1String(c.letter));
        FocusTo(Tab().ComboSearch);
        Tab().ComboSearch.SetText(QLatin1String(c.value));
        if (!c.found)
            boxes->Expect(Box(QStringLiteral("Record Does Not Exist."), forms::VbExclamation));
        Click(Tab().cmdSearch);
        EXPECT_EQ(Tab().combobadge_no.Text(), c.found ? QLatin1String(c.found) : QString());
        EXPECT_EQ(Mode(), QStringLiteral("NORMAL"));
        EXPECT_EQ(Tab().txtsearchid.Text(), QString());
        EXPECT_TRUE(Tab().BadgeOptionOff.Value());
        EXPECT_FALSE(Tab().CmdTopBadge.Enabled());
        // The focus put on "Off" leaves the search button, which sends it to New.
        EXPECT_TRUE(Tab().CmdNewBadge.HasFocus());
        // Emptied by hand so that V03, found by one case, is not still on show when the next
        // expects an empty box.
        Tab().combobadge_no.SetText(QString());
    }

    // The letter is checked before the value: with both missing, only the search type is
    // complained of.
    boxes->Expect(Box(QStringLiteral("Search Type Cannot be Blank!"), forms::VbExclamation));
    Click(Tab().cmdSearch);
    Type(Tab().txtsearchid, QStringLiteral("B"));
    FocusTo(Tab().ComboSearch);
    boxes->Expect(Box(QStringLiteral("Please Enter Value to Search!"), forms::VbExclamation));
    Click(Tab().cmdSearch);
    // An apostrophe is searched for like any other letter.
    Type(Tab().ComboSearch, QStringLiteral("V0'1"));
    boxes->Expect(Box(QStringLiteral("Record Does Not Exist."), forms::VbExclamation));
    Click(Tab().cmdSearch);
    EXPECT_EQ(Mode(), QStringLiteral("NORMAL"));
}

TEST_F(BadgeTabTest, ExitUnloadsTheWholeWindow)
{
    // An entry is left open on purpose: Exit closes the window without asking about it.
    Click(Tab().CmdNewBadge);
    Click(Tab().CmdExitBadge);
    EXPECT_FALSE(window->IsLoaded());
}

} // namespace
} // namespace desk::testing
