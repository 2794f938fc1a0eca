// A pending entry on any tab of the registration window survives the
// gestures that would leave it: entering the search, and "On".

#include "desk/registration/registration_window_test.h"

#include <functional>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::SelectTab;
using forms::testing::Type;

using PendingEntryTest = RegistrationWindowTest;

// Holds references into one open window, so the rows last no longer than it does. Mode refers to
// the window's own word, which is why the Badge Number and Department Code rows name the same one.
struct Tab {
    const char *name;
    int index;
    std::function<void()> start; // opens the entry
    forms::TextBox &typed;       // a field of the entry
    RecordMode &mode;
    forms::CommandButton &save, &cancel;
    forms::TextBox &searchType;
    forms::OptionButton &on, &off;
    QString searchRefusal;
};

// Runs ten combinations, five tabs by two gestures, each from a freshly started entry. A gesture
// must raise its message and leave the mode, the typed text and the Save button as they were.
TEST_F(PendingEntryTest, NeitherTheSearchNorOnLeavesAnEntryOnAnyTab)
{
    FrmRegistration &w = Open();
    const Tab tabs[] = {
        {"Visitor Registration", 0, [&] { StartCheckIn(Card); }, w.tabReg.TxtReg_Company, w.RegMode,
         w.tabReg.CmdSaveReg, w.tabReg.CmdCancelReg, w.tabReg.TxtReg_SearchType, w.tabReg.RegOptionOn,
         w.tabReg.RegOptionOff, QStringLiteral("Search And Registration cannot be performed at the same time!")},
        {"Appointment", 1, [&] { Click(w.tabApp.CmdNewApp); }, w.tabApp.TxtApp_Contact, w.AppMode, w.tabApp.CmdSaveApp,
         w.tabApp.CmdCancelApp, w.tabApp.TxtApp_SearchType, w.tabApp.AppOptionOn, w.tabApp.AppOptionOff,
         QStringLiteral("Search And Appointment cannot be performed at the same time!")},
        {"Badge Number", 2,
         [&] {
             Click(w.tabBadge.CmdNewBadge);
             // A code has to be typed first: the description box refuses the focus with "Badge
             // Number Cannot Be Blank!" while the number is empty, and the common step types into
             // the description next.
             Type(w.tabBadge.combobadge_no, QStringLiteral("V30"));
         },
         w.tabBadge.txtbadge_desc, w.BadgeDeptMode, w.tabBadge.CmdSaveBadge, w.tabBadge.CmdCancelBadge,
         w.tabBadge.txtsearchid, w.tabBadge.BadgeOptionOn, w.tabBadge.BadgeOptionOff,
         QStringLiteral("Search And Badge Entry cannot be performed at the same time!")},
        {"Department Code", 3,
         [&] {
             Click(w.tabDept.CmdNewDept);
             // The code is filled in before the description, in the same order as on the badge
             // tab.
             Type(w.tabDept.ComboDept_code, QStringLiteral("QA"));
         },
         w.tabDept.txtdept_desc, w.BadgeDeptMode, w.tabDept.CmdSaveDept, w.tabDept.CmdCancelDept,
         w.tabDept.TxtSearhIdDept, w.tabDept.DeptOptionOn, w.tabDept.DeptOptionOff,
         QStringLiteral("Search And Department Entry cannot be performed at the same time!")},
        {"Black-Listed", 4, [&] { Click(w.tabBlack.CmdNewBlack); }, w.tabBlack.txtBlack_action, w.BlackMode,
         w.tabBlack.CmdSaveBlack, w.tabBlack.CmdCancelBlack, w.tabBlack.TxtBlack_SearchType, w.tabBlack.BlackOptionOn,
         w.tabBlack.BlackOptionOff,
         QStringLiteral("Search And Black-Listed Entry cannot be performed at the same time!")},
    };
    const struct {
        const char *name;
        std::function<void(const Tab &)> gesture;
    } gestures[] = {
        {"entering the search",
         [&](const Tab &t) {
             // Each tab words its refusal differently, so the expected text comes from the row. It
             // is announced before the focus moves, because entering the search box is what raises
             // it.
             boxes->Expect(Box(t.searchRefusal, forms::VbExclamation));
             FocusTo(t.searchType);
         }},
        {"On",
         [&](const Tab &t) {
             boxes->Expect(Box(QStringLiteral("Please complete your entry!"), forms::VbExclamation));
             // The click on On must be undone, so the pair is checked right after it: Off selected
             // again and On not.
             t.on.SetValue(true);
             EXPECT_TRUE(t.off.Value());
             EXPECT_FALSE(t.on.Value());
         }},
    };
    for (const Tab &t : tabs) {
        for (const auto &g : gestures) {
            SCOPED_TRACE(std::string(t.name) + ", " + g.name);
            SelectTab(w.TABSMSENTRY, t.index);
            t.start();
            Type(t.typed, QStringLiteral("Kept"));
            // Copied by value before the gesture. The reference in the row would follow a change
            // and so compare equal to itself.
            const RecordMode mode = t.mode;
            const QString typed = t.typed.Text();
            g.gesture(t);
            EXPECT_EQ(ModeWord(t.mode), ModeWord(mode));
            EXPECT_EQ(t.typed.Text(), typed);
            EXPECT_TRUE(t.save.Enabled());
            // After either refusal the focus is on Save, not back in the field that was being
            // typed in.
            EXPECT_EQ(w.ActiveControl(), &t.save);
            // Returns the tab to idle, so that the next gesture can start an entry on the same tab
            // and the next tab change finds nothing pending.
            Click(t.cancel);
        }
    }
}

} // namespace
} // namespace desk::testing
