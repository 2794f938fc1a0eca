// The Visitor Registration tab's modes, buttons and navigation.

#include "desk/registration/registration_window_test.h"

#include "desk/base/session.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;

using TabTest = RegistrationWindowTest;

// What a user sees of the tab in a mode.
struct Seen {
    // The order of the fields matters: the tests fill Seen by position, with id, name and badge
    // for the entry boxes and save, regIn and display for the buttons, true meaning enabled.
    bool id, name, badge, save, regIn, display;
    QString keyedBy;
    bool operator==(const Seen &) const = default;
};

// Google Test finds this operator when a comparison fails, and prints the fields by name instead
// of the raw bytes of the struct.
std::ostream &operator<<(std::ostream &os, const Seen &s)
{
    return os << "id " << s.id << " name " << s.name << " badge " << s.badge << " save " << s.save << " regIn "
              << s.regIn << " display " << s.display << " keyedBy " << s.keyedBy.toStdString();
}

// Each mode is entered from the resting state and left through Cancel, so no case depends on the
// one before it. The visit put on site first is needed because Edit, Delete and Reg.Out refuse to
// start without one.
TEST_F(TabTest, EachButtonOpensWhatItsModeAllows)
{
    OnSite(Card, QStringLiteral("Tan Ah Kow"), QStringLiteral("V01"));
    Open();
    // A lambda, so that the controls are read afresh at each call, after the click under test.
    auto seen = [this] {
        return Seen{Reg().ComboReg_Id.Enabled(), Reg().TxtReg_Name.Enabled(), Reg().ComboReg_Badge.Enabled(),
                    Reg().CmdSaveReg.Enabled(),  Reg().CmdNewReg.Enabled(),   Reg().CmdDisplay.Enabled(),
                    Reg().TxtReg_KeyedBy.Text()};
    };
    EXPECT_EQ(seen(), (Seen{false, false, false, false, true, false, ""}));
    const struct {
        forms::CommandButton &button;
        const char *mode;
        Seen expected;
    } cases[] = {
        {Reg().CmdNewReg, "NEW", {true, true, true, true, false, true, "GUARD"}},
        {Reg().CmdEditReg, "EDIT", {true, true, true, true, false, false, ""}},
        {Reg().CmdDelReg, "DEL", {true, true, true, true, false, false, ""}},
        {Reg().CmdNewRegOut, "REGOUT", {false, false, true, true, false, false, "GUARD"}},
    };
    for (const auto &c : cases) {
        Click(c.button);
        EXPECT_EQ(ModeWord(window->RegMode), QLatin1String(c.mode));
        EXPECT_EQ(seen(), c.expected) << c.mode;
        EXPECT_EQ(Reg().TxtReg_DateIn.Text(), QStringLiteral("05 Mar 2026")) << c.mode;
        // Cancel has to bring back the same enabled states as a freshly opened tab; the next
        // button is pressed from there.
        Click(Reg().CmdCancelReg);
        EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("CANCEL"));
        EXPECT_EQ(seen(), (Seen{false, false, false, false, true, false, ""})) << c.mode;
    }
    // Reg.Out offers the badges worn on site.
    Click(Reg().CmdNewRegOut);
    EXPECT_TRUE(Reg().ComboReg_Badge.HasFocus());
    ASSERT_EQ(Reg().ComboReg_Badge.ListCount(), 1);
    EXPECT_EQ(Reg().ComboReg_Badge.List(0), QStringLiteral("V01"));
}

// Nobody is on site here and the right to modify is taken away. Edit could fail on either ground,
// so its message about the user shows that the right is asked first. Delete and Reg.Out get past
// the rights and report the missing visit.
TEST_F(TabTest, EditAndDeleteAskTheRightsFirstThenForAVisitOnSite)
{
    DbConnection().Execute(QStringLiteral("UPDATE Passwords SET usrModify = 0"));
    Open();
    boxes->Expect(Box(QStringLiteral("User is not allowed to perform Edit task."), forms::VbExclamation));
    Click(Reg().CmdEditReg);
    boxes->Expect(Box(QStringLiteral("No records available for Delete."), forms::VbInformation));
    Click(Reg().CmdDelReg);
    boxes->Expect(Box(QStringLiteral("No records available for Register Out."), forms::VbInformation));
    Click(Reg().CmdNewRegOut);
    // None of the three refusals may leave the tab in the mode that was asked for.
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("NORMAL"));
}

TEST_F(TabTest, NavigationStepsThroughTheVisitsOnSiteAndStaysPastTheEnd)
{
    // Zed is stored before Amy, yet Top must show Amy: browsing does not follow the order of
    // insertion.
    OnSite(QStringLiteral("900202026666"), QStringLiteral("Zed"), QStringLiteral("V02"));
    OnSite(Card, QStringLiteral("Amy"), QStringLiteral("V01"));
    MakeJpeg(Photo(Card), Qt::red);
    Open();
    Reg().RegOptionOn.SetValue(true);
    EXPECT_TRUE(Reg().CmdTopReg.Enabled());
    Click(Reg().CmdTopReg);
    EXPECT_EQ(Reg().ComboReg_Id.Text(), Card);
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("Amy"));
    EXPECT_EQ(Reg().TxtReg_TimeIn.Text(), QStringLiteral("09:00 AM"));
    // JPEG compression shifts colours a little, so the pixel is tested for being mostly red and
    // not for the exact value.
    EXPECT_EQ(QColor(Reg().V_Image.Picture().pixel(4, 4)).red() > 200, true);
    Click(Reg().CmdNextReg);
    // The first Next reaches Zed, the last visit; this one steps past the end and must leave Zed
    // on display.
    Click(Reg().CmdNextReg);
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("Zed"));
    // Coming back from past the end lands on the last visit again, so the name is still Zed and
    // not yet Amy.
    Click(Reg().CmdPrevReg);
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("Zed"));
    // Leaving End goes round to Top.
    FocusTo(Reg().CmdEndReg);
    FocusTo(Reg().CmdNewReg);
    EXPECT_TRUE(Reg().CmdTopReg.HasFocus());

    // Reg. In switches browsing off.
    Click(Reg().CmdNewReg);
    EXPECT_TRUE(Reg().RegOptionOff.Value());
    EXPECT_FALSE(Reg().CmdTopReg.Enabled());
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QString());
    // The time shown belongs to the new check-in, not to the visit browsed before, which came in
    // at 09:00 AM.
    EXPECT_EQ(Reg().TxtReg_TimeIn.Text(), QStringLiteral("02:30 PM"));
}

} // namespace
} // namespace desk::testing
