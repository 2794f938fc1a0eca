/*
 * Runs the registration window as a frame around five tab objects. Load puts the tabs into their
 * idle state and reads the reader setting; a tab change either abandons an open correction,
 * deletion or check-out on the visitor tab or resets pending work on the other tabs; closing
 * releases the recordsets. The mode words live in the window, not in the tabs, so a reset sets the
 * word first and then runs the tab's button and clearing routines, which work from it. The tab
 * index ties everything together: captions, pages, New buttons, Exit buttons and the reset cases
 * share one order, 0 to 4.
 */
#include "desk/registration/frm_registration.h"

#include "desk/records/device_setup_records.h"
#include "desk/registration/tab_support.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/handler_trap.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/recordset.h"
#include "platform/forms/msgbox.h"

namespace desk {

// The strip has to exist before the tabs, since each tab is handed one of its pages, and the mode
// words before both, since BadgeTab passes a reference to BadgeDeptMode on while it is being
// built. The member order in the header guarantees this, whatever the order written here.
FrmRegistration::FrmRegistration()
    : forms::Window(QStringLiteral("FrmRegistration")),
      TABSMSENTRY(*this, QStringLiteral("TABSMSENTRY"),
                  {QStringLiteral("Visitor Registration"), QStringLiteral("Appointment"),
                   QStringLiteral("Badge Number"), QStringLiteral("Department Code"), QStringLiteral("Black-Listed")}),
      tabReg(*this, TABSMSENTRY.Page(0)),
      tabApp(*this, TABSMSENTRY.Page(1)),
      tabBadge(*this, TABSMSENTRY.Page(2)),
      tabDept(*this, TABSMSENTRY.Page(3)),
      tabBlack(*this, TABSMSENTRY.Page(4))
{
    SetClientSize(12000, 8100);
    TABSMSENTRY.Move(120, 120, 11760, 7860);
    // With key preview on, Form_KeyDown sees a key before the focused control does, which is what
    // lets it swallow one.
    SetKeyPreview(true);
    TABSMSENTRY.Click = [this](int previous) { TABSMSENTRY_Click(previous); };
    tabReg.CmdExitReg.Click = [this] { CmdExitReg_Click(); };
}

FrmRegistration::~FrmRegistration() = default;

void FrmRegistration::Form_Load()
{
    RegUserId = core::Trim(CurrentSession().CurrentUserId);
    SetCaption(QStringLiteral("Calvane Professional ") + QStringLiteral("Ver 5.0"));
    Trapped([&] {
        // Set once for two tabs: both the badge and the department routines below run under this
        // word.
        BadgeDeptMode = RecordMode::Normal;
        tabBadge.CmdButton();
        tabBadge.Initial();
        tabDept.Cmdbuttondept();
        tabDept.initialdept();
        AppMode = RecordMode::Normal;
        tabApp.cmdbuttonApp();
        tabApp.initialApp();
        BlackMode = RecordMode::Normal;
        tabBlack.cmdbuttonBlack();
        tabBlack.InitialBlack();
        RegMode = RecordMode::Normal;
        tabReg.cmdbuttonReg();
        tabReg.initialReg();
        for (forms::OptionButton *off : {&tabBadge.BadgeOptionOff, &tabBlack.BlackOptionOff, &tabApp.AppOptionOff,
                                         &tabDept.DeptOptionOff, &tabReg.RegOptionOff})
            off->SetValue(true);
        tabApp.ApplyMailTriggerSetting();
        TABSMSENTRY.SetTab(0);
        tabReg.LoadDefaultPicture();
        // Has to come before the next line, which shows the reader button according to the
        // ReaderActive set here.
        ReadDeviceSetup();
        tabReg.cmdDeviceReader.SetVisible(ReaderActive);
    });
}

void FrmRegistration::ReadDeviceSetup()
{
    const std::optional<records::DeviceSetting> setup = desk::records::ReadDeviceSetup(DbConnection());
    // Without a setup row the reader is inactive and the port is a null value. A row that is
    // present but inactive still hands over its port.
    ReaderActive = setup && setup->active;
    ReaderPort = setup ? core::Value(setup->port) : core::Value();
}

void FrmRegistration::TABSMSENTRY_Click(int)
{
    // A new check-in is deliberately absent from this list: with RegMode New the click goes on to
    // CancelOtherTabs, which leaves the visitor tab's entry alone.
    const bool abandoning = RegMode == RecordMode::Edit || RegMode == RecordMode::Del || RegMode == RecordMode::RegOut;
    // The early return means that abandoning resets none of the other tabs and leaves the shown
    // tab's On/Off switch as it was.
    if (!tabReg.CmdEditReg.Enabled() && abandoning)
        return AbandonRegistration();
    CancelOtherTabs(TABSMSENTRY.Tab());
}

void FrmRegistration::AbandonRegistration()
{
    Warn(QStringLiteral("Registration has been cancelled!"));
    tabReg.CloseRecordsets();
    // Set before cmdbuttonReg runs below. It also takes the window out of the three abandonable
    // modes, so the next tab change does not warn again.
    RegMode = RecordMode::Save;
    tabReg.V_Image.SetVisible(true);
    tabReg.V_Video.SetVisible(false);
    for (forms::TextBox *box : {&tabReg.TxtReg_Name, &tabReg.TxtReg_Company, &tabReg.TxtReg_Contact,
                                &tabReg.TxtReg_Purpose, &tabReg.txtPerson})
        box->SetText(QString());
    tabReg.cmdbuttonReg();
    tabReg.initialReg();
    // The abandonment stands even when the default picture is missing.
    Trapped([&] { tabReg.LoadDefaultPicture(); });
}

// Every step passes over its failure, so that a recordset already closed or
// a focus that cannot be given does not stop the resets after it.
void FrmRegistration::CancelOtherTabs(int shown)
{
    // Cases 1 to 4 switch the shown tab's navigation off and reset the other three record tabs;
    // case 0 touches just its own switch. No case resets tabReg, so a check-in being typed is
    // still there on return.
    switch (shown) {
    case 0: PassOver([this] { tabReg.RegOptionOff.SetValue(true); }); break;
    case 1:
        PassOver([this] { tabApp.AppOptionOff.SetValue(true); });
        ResetDepartment();
        // False keeps the list of badge numbers in the combo box; cases 3 and 4 pass true and
        // empty it.
        ResetBadge(false);
        ResetBlackList();
        // Applied again at each showing of the appointment tab, so a mail setting changed since
        // load takes effect without reopening the window.
        PassOver([this] { tabApp.ApplyMailTriggerSetting(); });
        break;
    case 2:
        PassOver([this] { tabBadge.BadgeOptionOff.SetValue(true); });
        ResetDepartment();
        ResetAppointment();
        ResetBlackList();
        break;
    case 3:
        PassOver([this] { tabDept.DeptOptionOff.SetValue(true); });
        ResetBadge(true);
        ResetBlackList();
        ResetAppointment();
        break;
    case 4:
        PassOver([this] { tabBlack.BlackOptionOff.SetValue(true); });
        ResetDepartment();
        ResetBadge(true);
        ResetAppointment();
        break;
    default: break;
    }
}

void FrmRegistration::ResetDepartment()
{
    // An enabled Save button marks an open entry, and On marks navigation in progress. With
    // neither there is nothing to cancel, and the list, the recordset and the shared mode word
    // stay untouched.
    if (!tabDept.CmdSaveDept.Enabled() && !tabDept.DeptOptionOn.Value())
        return;
    PassOver([this] { tabDept.ComboDept_code.Clear(); });
    PassOver([this] { tabDept.rsDept.Close(); });
    // The badge tab reads this same word through its Mode(), so the change is seen there too.
    BadgeDeptMode = RecordMode::Cancel;
    PassOver([this] { tabDept.Cmdbuttondept(); });
    PassOver([this] { tabDept.initialdept(); });
}

void FrmRegistration::ResetBadge(bool clearList)
{
    if (!tabBadge.CmdSaveBadge.Enabled() && !tabBadge.BadgeOptionOn.Value())
        return;
    if (clearList)
        PassOver([this] { tabBadge.combobadge_no.Clear(); });
    PassOver([this] {
        if (tabBadge.rsBadge)
            tabBadge.rsBadge->Close();
    });
    // Dropped even if the Close above failed. BadgeTab::Badges() makes a new recordset the next
    // time one is asked for.
    tabBadge.rsBadge.reset();
    BadgeDeptMode = RecordMode::Cancel;
    PassOver([this] { tabBadge.CmdButton(); });
    PassOver([this] { tabBadge.Initial(); });
}

void FrmRegistration::ResetAppointment()
{
    if (!tabApp.CmdSaveApp.Enabled() && !tabApp.AppOptionOn.Value())
        return;
    PassOver([this] {
        tabApp.ComboApp_Name.Clear();
        tabApp.ComboApp_edit.Clear();
    });
    PassOver([this] { tabApp.CloseAppointments(); });
    AppMode = RecordMode::Cancel;
    PassOver([this] { tabApp.cmdbuttonApp(); });
    PassOver([this] { tabApp.initialApp(); });
    PassOver([this] {
        tabApp.AppOptionOn.SetEnabled(true);
        tabApp.AppOptionOff.SetEnabled(true);
    });
    PassOver([this] { tabApp.CmdNewApp.SetFocus(); });
}

void FrmRegistration::ResetBlackList()
{
    if (!tabBlack.CmdSaveBlack.Enabled() && !tabBlack.BlackOptionOn.Value())
        return;
    BlackMode = RecordMode::Cancel;
    PassOver([this] { tabBlack.cmdbuttonBlack(); });
    PassOver([this] { tabBlack.InitialBlack(); });
    PassOver([this] { tabBlack.CloseRecordsets(); });
    // A live picture of the cancelled entry is not left running.
    PassOver([this] { tabBlack.StopCamera(); });
    // The word, the buttons and the boxes are set a second time once the recordsets and the camera
    // have been dealt with, so the tab ends in its cancelled state whatever those steps did to it.
    BlackMode = RecordMode::Cancel;
    PassOver([this] { tabBlack.cmdbuttonBlack(); });
    PassOver([this] { tabBlack.InitialBlack(); });
}

void FrmRegistration::Form_KeyDown(int &keyCode, Qt::KeyboardModifiers)
{
    // Keys pressed in a tab's own controls pass through unchanged; the handler acts just when the
    // strip itself has the focus.
    if (ActiveControl() != &TABSMSENTRY)
        return;
    TABSMSENTRY_KeyDown();
    // The key has moved the focus to a New button: it presses nothing there.
    if (ActiveControl() != &TABSMSENTRY)
        keyCode = 0;
}

void FrmRegistration::TABSMSENTRY_KeyDown()
{
    // Indexed by tab number, as is the Exit table in Form_QueryUnload. With tab 1 shown, a key
    // goes to CmdNewApp. A new tab needs an entry in both tables at the same position.
    forms::CommandButton *const newButtons[] = {&tabReg.CmdNewReg, &tabApp.CmdNewApp, &tabBadge.CmdNewBadge,
                                                &tabDept.CmdNewDept, &tabBlack.CmdNewBlack};
    const int tab = TABSMSENTRY.Tab();
    Trapped([&] {
        if (tab >= 0 && tab < int(std::size(newButtons)) && newButtons[tab]->Enabled())
            newButtons[tab]->SetFocus();
    });
}

void FrmRegistration::CmdExitReg_Click()
{
    // Form_Unload closes these again, so CloseRecordsets has to bear a second call.
    tabReg.CloseRecordsets();
    Unload();
}

void FrmRegistration::Form_QueryUnload(int &cancel, int unloadMode)
{
    // Just the close box is questioned. Other ways of unloading return here with cancel unchanged.
    if (unloadMode != forms::VbFormControlMenu)
        return;
    const forms::CommandButton *const exits[] = {&tabReg.CmdExitReg, &tabApp.CmdExitApp, &tabBadge.CmdExitBadge,
                                                 &tabDept.CmdExitDept, &tabBlack.CmdExitBlack};
    const int tab = TABSMSENTRY.Tab();
    // An enabled Exit lets the window close even during an entry, as on the badge tab, where
    // unsaved typing is then dropped.
    if (tab < 0 || tab >= int(std::size(exits)) || exits[tab]->Enabled())
        return;
    // The focus stays where it is: moving it would run the lost-focus
    // handlers (the lookup among them) of the box being typed in.
    cancel = 1;
    Warn(QStringLiteral("Please complete your entry!"));
}

void FrmRegistration::Form_Unload(int &)
{
    // Released without a question; nothing is written.
    tabReg.CloseRecordsets();
    tabReg.ItemDeclarationLines.reset();
    tabBadge.rsBadge.reset();
    tabApp.CloseAppointments();
    // This recordset is a plain member, so it is closed when open, while the badge tab's is held
    // by pointer and is simply released.
    if (tabDept.rsDept.IsOpen())
        tabDept.rsDept.Close();
    tabBlack.CloseRecordsets();
}

} // namespace desk
