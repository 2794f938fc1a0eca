#pragma once

#include "desk/base/record_navigation.h"
#include "desk/common/record_buttons.h"
#include "desk/common/record_mode.h"

#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

namespace desk {

// "Password": the desk's user accounts (table Passwords). New, Edit and
// Delete choose a mode, Save carries it out after its checks, Cancel goes
// back to the neutral state; the navigation bar steps through the accounts.
// New passwords are stored only in the hashed form. ADMIN can be neither
// deleted nor moved off level 1.
class FrmPassword : public forms::Window {
    Q_OBJECT
public:
    FrmPassword();

    // Empties the fields and clears the level and the rights.
    void Initial();
    // Shows the cursor's current account; the stored password is never shown.
    void retrieve_user();
    // Sets the controls for the current mode.
    void CmdButton();

    QString Mode() const { return ModeWord(mode_); }

    forms::Frame fraMaintenance{*this, "fraMaintenance", "Password Maintenance"};
    forms::CommandButton CmdNewPass{fraMaintenance, "CmdNewPass", "New"};
    forms::CommandButton CmdEditPass{fraMaintenance, "CmdEditPass", "Edit"};
    forms::CommandButton CmdDelPass{fraMaintenance, "CmdDelPass", "Delete"};
    forms::CommandButton CmdSavePass{fraMaintenance, "CmdSavePass", "Save"};
    forms::CommandButton CmdCancelPass{fraMaintenance, "CmdCancelPass", "Cancel"};

    forms::Label lblUserId{*this, "lblUserId", "User ID:"};
    forms::ComboBox comboUser_Id{*this, "comboUser_Id"};
    forms::Label lblUserName{*this, "lblUserName", "User Name:"};
    forms::TextBox txtuser_name{*this, "txtuser_name"};
    forms::Label lblPassword{*this, "lblPassword", "Password:"};
    forms::TextBox txtuser_Password{*this, "txtuser_Password"};
    forms::Label Labelretype{*this, "Labelretype", "Retype Password:"};
    forms::TextBox txtuser_retypepass{*this, "txtuser_retypepass"};

    forms::Frame fraSecurityLevel{*this, "fraSecurityLevel", "Security Level"};
    forms::ComboBox cboSecurityLevel{fraSecurityLevel, "cboSecurityLevel", forms::ComboBox::Style::DropdownList};
    forms::Frame fraActionAllow{fraSecurityLevel, "fraActionAllow"};
    forms::CheckBox chkModify{fraActionAllow, "chkModify", " Allow Modify / Edit"};
    forms::CheckBox chkDelete{fraActionAllow, "chkDelete", " Allow Delete"};

    forms::Frame fraNavigation{*this, "fraNavigation", "Navigation"};
    forms::OptionButton RegOptionOn{fraNavigation, "RegOptionOn", "On"};
    forms::OptionButton RegOptionOff{fraNavigation, "RegOptionOff", "Off"};
    forms::CommandButton CmdTopPass{fraNavigation, "CmdTopPass", "Top"};
    forms::CommandButton CmdPrevPass{fraNavigation, "CmdPrevPass", "Prev"};
    forms::CommandButton CmdNextPass{fraNavigation, "CmdNextPass", "Next"};
    forms::CommandButton CmdEndPass{fraNavigation, "CmdEndPass", "End"};
    forms::CommandButton CmdExitPass{fraNavigation, "CmdExitPass", "Exit"};

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;

private:
    void LayOut();
    void OpenCursor();
    void CloseCursor();
    // A cursor that a failed reopening left closed is opened before use.
    void ReopenIfClosed();
    void SetMode(RecordMode mode);
    void ChooseMode(RecordMode mode);
    void SetUserIdText(const QString &text);
    void NarrowTo(const QString &id);

    void comboUser_Id_Change();
    void UserIdLookup();
    void cboSecurityLevel_Click();
    void txtuser_name_GotFocus();
    void RegOptionOn_Click();
    void Step(NavigationStep step);
    StepButtons Steps() { return {CmdTopPass, CmdPrevPass, CmdNextPass, CmdEndPass}; }
    void CmdTopPass_Click();
    void CmdEndPass_Click();
    void CmdExitPass_Click();

    void CmdSavePass_Click();
    // The checks and the write of modes NEW and EDIT; false after a refusal.
    bool SaveAccount(const QString &id);
    bool DeleteAccount(const QString &id);
    bool HasStoredPassword(const QString &id) const;
    void ClearPasswords();

    db::Recordset cursor_;
    RecordMode mode_ = RecordMode::Normal;
    bool display_ = false;
    // "Off" selected again while "On" is refused during an entry leaves the
    // entry as it is.
    bool keepingEntry_ = false;
    bool settingId_ = false; // the id box is being set by code, not picked
};

} // namespace desk
