// Correcting, deleting and checking out a visit on site.

#include "desk/registration/registration_window_test.h"

#include "desk/base/session.h"
#include "desk/testing/fake_windows.h"
#include "desk/testing/rows.h"
#include "desk/testing/snapshot.h"
#include "platform/db/connection.h"

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

const QString Other = QStringLiteral("900202026666");

// Two visitors are on site in each test, so that a change to one can be checked against the other
// and a badge can be held by somebody else.
class VisitChangeTest : public RegistrationWindowTest {
protected:
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        OnSite(Card, QStringLiteral("Tan Ah Kow"), QStringLiteral("V01"));
        OnSite(Other, QStringLiteral("Lee"), QStringLiteral("V02"));
        Open();
    }
    // Edit or Delete, then the visit chosen by its number.
    void Choose(forms::CommandButton &button, const QString &id)
    {
        // The button comes first because it opens the number box. Moving on to the name box makes
        // the number box lose the focus, and by then the visit typed has to be loaded.
        Click(button);
        Type(Reg().ComboReg_Id, id);
        FocusTo(Reg().TxtReg_Name);
    }
    // Reg.Out, then the visit chosen by its badge in the list.
    void ChooseBadge(const QString &badge)
    {
        // Reg.Out fills the badge list, so the list is searched only after the click. A badge that
        // is not in it selects nothing.
        Click(Reg().CmdNewRegOut);
        for (int i = 0; i < Reg().ComboReg_Badge.ListCount(); ++i)
            if (Reg().ComboReg_Badge.List(i) == badge)
                Reg().ComboReg_Badge.SetListIndex(i);
    }
};

// The visit is loaded by its number, changed and saved. The stored row is then read back, and the
// tab has to be empty and in Save mode.
TEST_F(VisitChangeTest, AnEditStoresTheCorrectedVisitAndClearsTheTab)
{
    Choose(Reg().CmdEditReg, Card);
    EXPECT_EQ(Reg().TxtReg_Purpose.Text(), QStringLiteral("Meeting"));
    EXPECT_EQ(Reg().ComboReg_Badge.Text(), QStringLiteral("V01"));
    EXPECT_TRUE(Reg().CmdRecapture.Enabled());
    EXPECT_TRUE(Reg().cmdSecurityPass.Enabled());
    Reg().TxtReg_Purpose.SetText(QStringLiteral("Repair"));
    // The box is enabled by the test itself, so that the edit can carry a changed badge.
    Reg().ComboReg_Badge.SetEnabled(true);
    Reg().ComboReg_Badge.SetText(QStringLiteral("TEMP-9"));
    SaveConfirmed(QStringLiteral("Confirm To Update?"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Purpose FROM Registration WHERE Id = ?"), {Card}).ToString(), "Repair");
    // A badge missing from the badge table is stored as typed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Badge FROM Registration WHERE Id = ?"), {Card}).ToString(), "TEMP-9");
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SAVE"));
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QString());
}

// V02 belongs to the other visitor. The refusal has to leave both the stored badge and the Edit
// mode as they were, so that the user can pick another badge.
TEST_F(VisitChangeTest, AnEditRefusesTheBadgeOfAnotherVisitorOnSite)
{
    Choose(Reg().CmdEditReg, Card);
    Reg().ComboReg_Badge.SetEnabled(true);
    Reg().ComboReg_Badge.SetText(QStringLiteral("V02"));
    // The boxes are listed in the order they appear: the question is asked first, and the badge is
    // found to be in use only after the Yes.
    boxes->Expect(Box(QStringLiteral("Confirm To Update?"), forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box(QStringLiteral("Badge Number Has Been Used!"), forms::VbExclamation));
    Click(Reg().CmdSaveReg);
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("EDIT"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Badge FROM Registration WHERE Id = ?"), {Card}).ToString(), "V01");
}

// The same delete is answered with No and then with Yes. No keeps both visits and puts the focus
// back on the number; Yes removes the visit together with its open declaration.
TEST_F(VisitChangeTest, ADeleteAsksThenRemovesTheVisitAndItsOpenDeclaration)
{
    ItemDeclarationMasterRow(Card).Insert();
    const QString question = QStringLiteral(
        "Confirm To Delete?\r(Any Item Declaration / Propertry Release will  be deleted.)");
    Choose(Reg().CmdDelReg, Card);
    EXPECT_FALSE(Reg().ComboReg_Badge.Enabled());
    boxes->Expect(Box(question, forms::VbQuestion, forms::VbNo));
    Click(Reg().CmdSaveReg);
    EXPECT_TRUE(Reg().ComboReg_Id.Enabled());
    // After a No the user is back at the choice of the visit, and Save can be pressed again
    // without starting over.
    EXPECT_TRUE(Reg().ComboReg_Id.HasFocus());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration")).ToLong(), 2);

    boxes->Expect(Box(question, forms::VbQuestion, forms::VbYes));
    Click(Reg().CmdSaveReg);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration")).ToLong(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ItemDeclaration_Master")).ToLong(), 0);
    // Both visitors stay on record: deleting a visit does not delete the person.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Master")).ToLong(), 2);
}

// Follows a check-out through its effects: the row leaves Registration, arrives in RegistrationOut
// with the time, the user and the company, and the next check-in of the same visitor is filled
// from it.
TEST_F(VisitChangeTest, ACheckOutByBadgeMovesTheVisitAndFreesTheBadge)
{
    // The user is changed after the window has opened, so KeyedOutBy shows that the check-out
    // records the current user.
    window->RegUserId = QStringLiteral("NIGHT");
    ChooseBadge(QStringLiteral("V01"));
    EXPECT_EQ(Reg().ComboReg_Id.Text(), Card);
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("Tan Ah Kow"));
    EXPECT_TRUE(Reg().cmdPropertyRelease.Enabled());
    // The seconds show that the time is cut to the minute and not rounded: 17:05:59 is stored as
    // 17:05.
    clock->SetNow(QDateTime(Today, QTime(17, 5, 59)));
    SaveConfirmed(QStringLiteral("Confirm To Register Out?"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration WHERE Id = ?"), {Card}).ToLong(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TimeOut FROM RegistrationOut")).ToTime(), QTime(17, 5));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT KeyedOutBy FROM RegistrationOut")).ToString(), "NIGHT");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CompanyName FROM RegistrationOut")).ToString(), "Acme Works");
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QString());

    // The next check-in of the visitor starts from that visit.
    StartCheckIn(Card);
    EXPECT_EQ(Reg().TxtReg_Purpose.Text(), QStringLiteral("Meeting"));
    EXPECT_EQ(Reg().ComboReg_Cat.Text(), QStringLiteral("VISITOR"));
    // Lee still wears V02, so the badges offered are those left over, with V01 free again.
    EXPECT_EQ(Reg().ComboReg_Badge.ListCount(), 2);
}

// A visitor with an open declaration leaves. The lines are first changed in the desk window, then
// the check-out stores that change and opens the gate window for the same declaration.
TEST_F(VisitChangeTest, DeclaredItemsStillInsideAreLetOutAtTheGate)
{
    ItemDeclarationMasterRow(Card).Insert();
    const qint64 open = Scalar(QStringLiteral("SELECT IDId FROM ItemDeclaration_Master")).ToLong();
    ItemDeclarationDetailsRow(open, 1).Set(QStringLiteral("Description"), QStringLiteral("Laptop")).Insert();
    // A start value that no declaration has, so that a gate window which never opened cannot pass
    // for one that got the right number.
    int shownWith = -2;
    // The handlers are registered before the clicks, because they run when their window opens.
    // They write to locals of this test, which outlive both windows.
    windows->On<FakeItemDeclarationOut>([&](FakeItemDeclarationOut &w) {
        shownWith = w.declaration;
        EXPECT_EQ(w.given.value(0), Card);
    });
    // The guard changed the lines at the desk first: the change is stored before the gate window opens.
    windows->On<FakeItemDeclarationIn>([&](FakeItemDeclarationIn &w) {
        EXPECT_EQ(w.shownLines, QStringList{"Laptop"});
        EXPECT_EQ(w.currentKeyId, int(open));
        w.OkWith({QStringLiteral("Laptop bag")});
    });
    ChooseBadge(QStringLiteral("V01"));
    // Opens the desk window, whose handler changes the line to Laptop bag. The change is held
    // until the check-out is saved.
    Click(Reg().cmdItemDeclaration);
    SaveConfirmed(QStringLiteral("Confirm To Register Out?"));
    EXPECT_EQ(shownWith, int(open));
    // The line already stored is rewritten, not joined by a second one.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Description FROM ItemDeclaration_Details")).ToString(), "Laptop bag");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM RegistrationOut")).ToLong(), 1);
}

// Two ways of having no valid badge: none entered, and one that nobody on site wears. After both
// the tab stays in check-out mode and no visit has moved.
TEST_F(VisitChangeTest, ACheckOutNeedsABadgeWornOnSite)
{
    Click(Reg().CmdNewRegOut);
    boxes->Expect(Box(QStringLiteral("Enter the Badge #"), forms::VbInformation));
    Click(Reg().CmdSaveReg);
    Reg().ComboReg_Badge.SetText(QStringLiteral("V03"));
    boxes->Expect(Box(QStringLiteral("Incorrect Badge #, Please verify!"), forms::VbExclamation));
    Click(Reg().CmdSaveReg);
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("REGOUT"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration")).ToLong(), 2);
}

TEST_F(VisitChangeTest, PropertyIsReleasedToTheVisitorShown)
{
    // Filled by the handler and compared after the click. If the window did not open, the list
    // would stay empty and the comparison would fail.
    QStringList given;
    windows->On<FakePropertyReleaseOut>([&](FakePropertyReleaseOut &w) { given = w.given; });
    ChooseBadge(QStringLiteral("V02"));
    Click(Reg().cmdPropertyRelease);
    EXPECT_EQ(given, (QStringList{Other, "Lee", "Acme Works"}));
}

} // namespace
} // namespace desk::testing
