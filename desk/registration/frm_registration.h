#pragma once

#include "desk/registration/appointments/appointment_tab.h"
#include "desk/registration/reference/badge_tab.h"
#include "desk/registration/reference/black_listed_tab.h"
#include "desk/registration/reference/department_tab.h"
#include "desk/registration/visits/registration_tab.h"

#include "desk/common/record_mode.h"

#include "platform/core/value.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/window.h"

namespace desk {

// The registration window: one tab strip, TABSMSENTRY, with the Visitor
// Registration tab (check-in and out) and the four tabs of the records a
// registration uses (appointments, badge numbers, department codes, the
// black list). The frame loads every tab, switches between them and cancels
// a tab's pending entry when another tab is shown; it owns the state the
// tabs share.
class FrmRegistration : public forms::Window {
    Q_OBJECT
public:
    FrmRegistration();
    ~FrmRegistration() override;

    // Mode words of the tabs; BadgeDeptMode serves the Badge Number and the
    // Department Code tabs alike.
    RecordMode RegMode = RecordMode::Normal;
    RecordMode AppMode = RecordMode::Normal;
    RecordMode BadgeDeptMode = RecordMode::Normal;
    RecordMode BlackMode = RecordMode::Normal;
    // The logged-in user as the window took it at load.
    QString RegUserId;
    // The card reader setting read at load.
    bool ReaderActive = false;
    core::Value ReaderPort;
    // The appointment picked for the current check-in; 0 when none.
    qint32 AppointmentId = 0;

    forms::TabStrip TABSMSENTRY;
    registration::RegistrationTab tabReg;
    registration::AppointmentTab tabApp;
    registration::BadgeTab tabBadge;
    registration::DepartmentTab tabDept;
    registration::BlackListedTab tabBlack;

    // The frame's handlers.
    void TABSMSENTRY_Click(int previousTab);
    void TABSMSENTRY_KeyDown();
    void CmdExitReg_Click();

protected:
    void Form_Load() override;
    // The close box does what the shown tab's Exit does, and only while Exit
    // is offered: an open entry is saved or cancelled first.
    void Form_QueryUnload(int &cancel, int unloadMode) override;
    void Form_Unload(int &cancel) override;
    void Form_KeyDown(int &keyCode, Qt::KeyboardModifiers shift) override;

private:
    // The tab change: abandoning a correction, deletion or check-out of
    // tab 0, else cancelling what the tabs not shown have pending.
    void AbandonRegistration();
    void CancelOtherTabs(int shown);
    void ResetDepartment();
    void ResetBadge(bool clearList);
    void ResetAppointment();
    void ResetBlackList();
    void ReadDeviceSetup();
};

} // namespace desk
