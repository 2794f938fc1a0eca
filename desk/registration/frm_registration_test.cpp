// The registration window's frame: what its load sets up, and what a change
// of tab cancels.

#include "desk/registration/registration_window_test.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/testing/rows.h"

#include <functional>

namespace desk::testing {
namespace {

using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::PressKey;
using forms::testing::SelectTab;
using forms::testing::Type;

using FrameTest = RegistrationWindowTest;

// The device row, the mail setting and the user are all put in place before Open(), because load
// reads them once. The padded user name shows that load trims it.
TEST_F(FrameTest, TheWindowOpensOnTheVisitorTabWithEveryTabIdle)
{
    DeviceSetupRow(true, QStringLiteral("USB"), false).Insert();
    EXPECT_TRUE(WriteIniValue(QStringLiteral("MailServerSetting"), QStringLiteral("Valid"), QStringLiteral("No")));
    CurrentSession().CurrentUserId = QStringLiteral(" GUARD ");
    FrmRegistration &w = Open();

    EXPECT_EQ(w.Caption(), QStringLiteral("Calvane Professional Ver 5.0"));
    EXPECT_EQ(w.RegUserId, QStringLiteral("GUARD"));
    EXPECT_EQ(w.TABSMSENTRY.Tab(), 0);
    for (RecordMode mode : {w.RegMode, w.AppMode, w.BadgeDeptMode, w.BlackMode})
        EXPECT_EQ(ModeWord(mode), QStringLiteral("NORMAL"));
    for (forms::OptionButton *off : {&w.tabReg.RegOptionOff, &w.tabApp.AppOptionOff, &w.tabBadge.BadgeOptionOff,
                                     &w.tabDept.DeptOptionOff, &w.tabBlack.BlackOptionOff})
        EXPECT_TRUE(off->Value());
    // Off is selected, so the navigation buttons are disabled.
    EXPECT_FALSE(w.tabReg.CmdTopReg.Enabled());
    EXPECT_TRUE(w.ReaderActive);
    EXPECT_EQ(w.ReaderPort.ToString(), QStringLiteral("USB"));
    // Visible and enabled are separate: the active device row makes the button visible, while
    // BadgeTab::CmdButton, run during load, disables it.
    EXPECT_TRUE(w.tabReg.cmdDeviceReader.Visible());
    EXPECT_FALSE(w.tabReg.cmdDeviceReader.Enabled());
    EXPECT_FALSE(w.tabApp.optApp_Trigger[1].Enabled());
    EXPECT_FALSE(w.tabReg.V_Image.Picture().isNull());
    EXPECT_EQ(CaptionsThatDoNotFit(w), QStringList());
}

// No device row is inserted, so ReadDeviceSetup gets an empty optional: inactive, with a null
// port.
TEST_F(FrameTest, WithoutADeviceSetupTheReaderButtonIsHidden)
{
    FrmRegistration &w = Open();
    EXPECT_FALSE(w.ReaderActive);
    EXPECT_TRUE(w.ReaderPort.IsNull());
    EXPECT_FALSE(w.tabReg.cmdDeviceReader.Visible());
}

TEST_F(FrameTest, LeavingTheTabDuringACheckOutCancelsIt)
{
    OnSite(Card, QStringLiteral("Tan Ah Kow"), QStringLiteral("V01"));
    FrmRegistration &w = Open();
    // Set as a marker. CancelOtherTabs(2) would switch the badge tab to Off, so finding On still
    // selected at the end proves that the abandon branch returned before reaching it.
    w.tabBadge.BadgeOptionOn.SetValue(true);
    Click(w.tabReg.CmdNewRegOut);
    ASSERT_EQ(ModeWord(w.RegMode), QStringLiteral("REGOUT"));

    // The message box has to be announced before the step that raises it, here and in the tests
    // below.
    boxes->Expect(Box(QStringLiteral("Registration has been cancelled!"), forms::VbExclamation));
    SelectTab(w.TABSMSENTRY, 2);
    // Save is the word AbandonRegistration leaves behind, unlike the Cancel that the other tabs'
    // resets leave.
    EXPECT_EQ(ModeWord(w.RegMode), QStringLiteral("SAVE"));
    EXPECT_TRUE(w.tabReg.CmdNewRegOut.Enabled());
    EXPECT_FALSE(w.tabReg.rsReg.IsOpen());
    EXPECT_EQ(w.tabReg.TxtReg_KeyedBy.Text(), QString());
    // The tab shown keeps its navigation switch.
    EXPECT_TRUE(w.tabBadge.BadgeOptionOn.Value());
}

// Mode New is not among the modes a tab change abandons. Going to tab 1 resets the department,
// badge and black-list tabs, and coming back to tab 0 sets just RegOptionOff, so nothing on the
// way clears the typed name.
TEST_F(FrameTest, ACheckInBeingEnteredSurvivesAVisitToAnotherTab)
{
    FrmRegistration &w = Open();
    StartCheckIn(Card);
    w.tabReg.TxtReg_Name.SetText(QStringLiteral("Tan Ah Kow"));
    SelectTab(w.TABSMSENTRY, 1);
    SelectTab(w.TABSMSENTRY, 0);
    EXPECT_EQ(ModeWord(w.RegMode), QStringLiteral("NEW"));
    EXPECT_EQ(w.tabReg.ComboReg_Id.Text(), Card);
    EXPECT_EQ(w.tabReg.TxtReg_Name.Text(), QStringLiteral("Tan Ah Kow"));
    EXPECT_TRUE(w.tabReg.CmdSaveReg.Enabled());
}

TEST_F(FrameTest, AnotherTabsPendingEntryIsCancelledWhenATabIsShown)
{
    FrmRegistration &w = Open();
    // Written after Open(), so load cannot have seen it. The trigger option enabled at the end of
    // the test therefore comes from the setting being applied again when tab 1 is shown.
    EXPECT_TRUE(WriteIniValue(QStringLiteral("MailServerSetting"), QStringLiteral("Valid"), QStringLiteral("Yes")));
    SelectTab(w.TABSMSENTRY, 2);
    w.BadgeDeptMode = RecordMode::New;
    // Applying the mode enables Save, which ResetBadge takes as the sign of an open entry. Setting
    // the word alone would let it return early and leave the list filled.
    w.tabBadge.CmdButton();
    w.tabBadge.combobadge_no.AddItem(QStringLiteral("V09"));
    w.tabBadge.combobadge_no.SetText(QStringLiteral("V09"));
    // Tab 3 is chosen because its case clears the badge list as well; showing tab 1 would keep V09
    // in it.
    SelectTab(w.TABSMSENTRY, 3);
    EXPECT_EQ(ModeWord(w.BadgeDeptMode), QStringLiteral("CANCEL"));
    EXPECT_EQ(w.tabBadge.combobadge_no.ListCount(), 0);
    EXPECT_FALSE(w.tabBadge.CmdSaveBadge.Enabled());

    SelectTab(w.TABSMSENTRY, 4);
    w.BlackMode = RecordMode::New;
    w.tabBlack.cmdbuttonBlack();
    SelectTab(w.TABSMSENTRY, 1);
    EXPECT_EQ(ModeWord(w.BlackMode), QStringLiteral("CANCEL"));
    EXPECT_FALSE(w.tabBlack.CmdSaveBlack.Enabled());
    EXPECT_TRUE(w.tabApp.optApp_Trigger[2].Enabled());
}

TEST_F(FrameTest, AKeyOnTheTabStripFocusesTheTabsNewButtonWhenOffered)
{
    FrmRegistration &w = Open();
    SelectTab(w.TABSMSENTRY, 1);
    PressKey(w, Qt::Key_Right);
    EXPECT_TRUE(w.tabApp.CmdNewApp.HasFocus());

    w.AppMode = RecordMode::New;
    w.tabApp.cmdbuttonApp();
    // The first key moved the focus to the New button, and the key handler ignores keys pressed
    // anywhere but on the strip. With New disabled by the entry, the second key should then leave
    // the focus where it is.
    FocusTo(w.TABSMSENTRY);
    PressKey(w, Qt::Key_A);
    EXPECT_TRUE(w.TABSMSENTRY.HasFocus());
}

TEST_F(FrameTest, ExitClosesTheWindow)
{
    FrmRegistration &w = Open();
    Click(w.tabReg.CmdExitReg);
    EXPECT_FALSE(w.IsLoaded());
}

// The close box does what the shown tab's Exit does, and only while Exit is
// offered: a check-in or an appointment being entered stays, as typed, until
// it is saved or cancelled.
TEST_F(FrameTest, TheCloseBoxKeepsAnEntryThatExitCannotLeave)
{
    FrmRegistration &w = Open();
    const struct {
        int tab;
        std::function<void()> start;
        // Typed and cancel refer to the window's own controls, so the rows are good just as long
        // as the window is.
        forms::TextBox &typed;
        forms::CommandButton &cancel;
    } cases[] = {
        {0, [&] { StartCheckIn(Card); }, w.tabReg.TxtReg_Company, w.tabReg.CmdCancelReg},
        {1, [&] { Click(w.tabApp.CmdNewApp); }, w.tabApp.TxtApp_Contact, w.tabApp.CmdCancelApp},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        SelectTab(w.TABSMSENTRY, c.tab);
        c.start();
        Type(c.typed, QStringLiteral("Acme"));
        // Remembered because a refused close must not move the focus: that would run the
        // lost-focus handlers of the box being typed in.
        forms::Control *const focused = w.ActiveControl();
        boxes->Expect(Box(QStringLiteral("Please complete your entry!"), forms::VbExclamation));
        EXPECT_FALSE(w.close());
        EXPECT_TRUE(w.IsLoaded());
        EXPECT_EQ(c.typed.Text(), QStringLiteral("Acme"));
        EXPECT_EQ(w.ActiveControl(), focused);
        // Ends the entry so that the next case starts from an idle window. Otherwise its tab
        // change would meet work still pending here.
        Click(c.cancel);
    }
    // The Badge Number tab offers Exit during an entry: the box closes as Exit would.
    SelectTab(w.TABSMSENTRY, 2);
    Click(w.tabBadge.CmdNewBadge);
    ASSERT_TRUE(w.tabBadge.CmdExitBadge.Enabled());
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.IsLoaded());
}

} // namespace
} // namespace desk::testing
