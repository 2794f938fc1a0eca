#pragma once

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/text_box.h"
#include "platform/forms/timer.h"
#include "platform/forms/window.h"

namespace desk {

// "Employee In/Out Tracking - Bar Code/Manual": breaks on the "Lunch" tab
// and exit permits on the "Exit Permit" tab, keyed by typing or scanning
// the employee number (a scanner types it and presses Enter). The box of
// the step due next shows a running clock in red; Save books that time.
// Both Saves take one first step (PrepareSave): a number typed without
// Enter is looked up and the Save goes on with what that shows; the box of
// the step due shows the Save's moment, as every Save that stamps an entry
// shows it, and its clock stands still until the Save ends, so the time
// booked is the time shown, also while a question is open. Each Save
// works on the number in the box, trimmed, and on the day it runs.
class FrmBreakTimeRegistration : public forms::Window {
    Q_OBJECT
public:
    FrmBreakTimeRegistration();

    forms::TabStrip SSTab1{*this, "SSTab1", {"Lunch", "Exit Permit"}};
    forms::Timer tmrTimer{*this, "tmrTimer"};
    forms::Timer tmrTimer_Exit{*this, "tmrTimer_Exit"};

    forms::Frame fraLunch{SSTab1.Page(0), "fraLunch"};
    forms::Label lblEmpID{fraLunch, "lblEmpID", "Emp #:"};
    forms::ComboBox cboEmpID{fraLunch, "cboEmpID"};
    forms::Label lblEmpName{fraLunch, "lblEmpName", "Emp Name:"};
    forms::TextBox txtEmpName{fraLunch, "txtEmpName"};
    forms::Label lblTimeOut{fraLunch, "lblTimeOut", "Time Out:"};
    forms::TextBox txtTimeOut{fraLunch, "txtTimeOut"};
    forms::Label lblTimeIn{fraLunch, "lblTimeIn", "Time In:"};
    forms::TextBox txtTimeIn{fraLunch, "txtTimeIn"};
    forms::Label lblKeyedBy{fraLunch, "lblKeyedBy", "Keyed By:"};
    forms::TextBox txtKeyedBy{fraLunch, "txtKeyedBy"};
    forms::Label lblDateDisp{fraLunch, "lblDateDisp", "Date:"};
    forms::Label lblDate{fraLunch, "lblDate"};
    forms::Label lblLatePenalty{fraLunch, "lblLatePenalty", "Late:"};
    forms::Label lblLatePenalty2{fraLunch, "lblLatePenalty2"};
    forms::Frame fraLunchSub{SSTab1.Page(0), "fraLunchSub"};
    forms::CommandButton cmdProperty{fraLunchSub, "cmdProperty", "Property Release"};
    forms::CommandButton cmdOK{fraLunchSub, "cmdOK", "Save"};
    forms::CommandButton CmdCancel{fraLunchSub, "CmdCancel", "Cancel"};

    forms::Frame fraExitPermit{SSTab1.Page(1), "fraExitPermit"};
    forms::Label lblEmpID_Exit{fraExitPermit, "lblEmpID_Exit", "Emp #:"};
    forms::ComboBox cboEmpID_Exit{fraExitPermit, "cboEmpID_Exit"};
    forms::Label lblEmpName_Exit{fraExitPermit, "lblEmpName_Exit", "Emp Name:"};
    forms::TextBox txtEmpName_Exit{fraExitPermit, "txtEmpName_Exit"};
    forms::Label lblTimeOut_Exit{fraExitPermit, "lblTimeOut_Exit", "Time Out:"};
    forms::TextBox txtTimeOut_Exit{fraExitPermit, "txtTimeOut_Exit"};
    forms::Label lblTimeIn_Exit{fraExitPermit, "lblTimeIn_Exit", "Time In:"};
    forms::TextBox txtTimeIn_Exit{fraExitPermit, "txtTimeIn_Exit"};
    forms::Label lblPurpose_Exit{fraExitPermit, "lblPurpose_Exit", "Purpose:"};
    forms::TextBox txtPurpose_Exit{fraExitPermit, "txtPurpose_Exit"};
    forms::Label lblApprove_Exit{fraExitPermit, "lblApprove_Exit", "Approve By:"};
    forms::TextBox txtApprove_Exit{fraExitPermit, "txtApprove_Exit"};
    forms::Label lblKeyedBy_Exit{fraExitPermit, "lblKeyedBy_Exit", "Keyed By:"};
    forms::TextBox txtKeyedBy_Exit{fraExitPermit, "txtKeyedBy_Exit"};
    forms::Label lblDateDisp_Exit{fraExitPermit, "lblDateDisp_Exit", "Date:"};
    forms::Label lblDate_Exit{fraExitPermit, "lblDate_Exit"};
    forms::Frame Frame3{SSTab1.Page(1), "Frame3"};
    forms::CommandButton cmdProperty_Exit{Frame3, "cmdProperty_Exit", "Property Release"};
    forms::CommandButton cmdOK_Exit{Frame3, "cmdOK_Exit", "Save"};
    forms::CommandButton cmdCancel_Exit{Frame3, "cmdCancel_Exit", "Cancel"};

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;

private:
    void LayOut();
    void LoadLunchTab();
    void InitExitTab();
    void SSTab1_Click();
    void LookupBreak();
    void LookupExitPermit();
    void Tick();
    void TickExit();
    // The box whose clock runs: the step due next; none on Lunch when the
    // break is complete.
    forms::TextBox *DueBox();
    forms::TextBox *DueBoxExit();
    void cmdOK_Click();
    void cmdOK_Exit_Click();
    void OpenPropertyRelease(const QString &number);
    class HeldClock;
    HeldClock PrepareSave(const QString &number, const QString &lookedUp, void (FrmBreakTimeRegistration::*lookup)(),
                          forms::TextBox *(FrmBreakTimeRegistration::*due)(), void (FrmBreakTimeRegistration::*tick)(),
                          forms::Timer &clock, forms::ComboBox &box);
    // Enter in a time box saves only while Save is enabled.
    void SaveOnEnter(forms::TextBox &box, forms::CommandButton &save, void (FrmBreakTimeRegistration::*handler)());

    bool TimeOutRecorded = false;
    bool TimeInRecorded = false;
    qint64 ExitRecordId = 0;
    bool ExitTimeOutRecorded = false;
    QString lookedUp_;     // the number the Lunch tab shows
    QString lookedUpExit_; // the number the Exit Permit tab shows
};

} // namespace desk
