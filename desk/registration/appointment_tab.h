#pragma once

#include "db/recordset.h"
#include "forms/buttons.h"
#include "forms/date_time_picker.h"
#include "forms/frame.h"
#include "forms/label.h"
#include "forms/lists.h"
#include "forms/tab_strip.h"
#include "forms/text_box.h"

#include <array>

namespace desk {
class FrmRegistration;
}

namespace desk::registration {

// Tab 1 of the registration window, "Appointment": expected visitors, with a
// notice by e-mail or SMS. What the window's frame drives: the controls, the
// button states of the mode word AppMode, the clearing and the navigation
// switch; the record handlers come with the appointment records.
class AppointmentTab {
    FrmRegistration &window_;
    forms::TabPage &page_;

public:
    AppointmentTab(FrmRegistration &window, forms::TabPage &page);

    // Empties the fields, selects the notice "None" and sets the pickers to now.
    void initialApp();
    // Sets the fields and buttons from AppMode; errors show the common box.
    void cmdbuttonApp();
    // Offers the e-mail and SMS notices only while the mail server setting is
    // marked valid.
    void ApplyMailTriggerSetting();
    void AppNavigationDisable();

    // The appointments the tab browses; the frame closes it when it cancels the tab.
    db::Recordset rsApp;

    forms::Frame fraApp{page_, "fraApp", "Appointment Entry"};
    forms::Label lblAppName{fraApp, "lblAppName", "Name:"};
    forms::ComboBox ComboApp_Name{fraApp, "ComboApp_Name"};
    forms::Label lblAppCompany{fraApp, "lblAppCompany", "Company:"};
    forms::TextBox TxtApp_company{fraApp, "TxtApp_company"};
    forms::Label lblAppContact{fraApp, "lblAppContact", "Contact #:"};
    forms::TextBox TxtApp_Contact{fraApp, "TxtApp_Contact"};
    forms::Label lblAppPurpose{fraApp, "lblAppPurpose", "Purpose Of Visit:"};
    forms::TextBox TxtApp_Purpose{fraApp, "TxtApp_Purpose"};
    forms::Label lblAppPerson{fraApp, "lblAppPerson", "Person To Visit:"};
    forms::ComboBox ComboApp_Person{fraApp, "ComboApp_Person"};
    forms::Label lblAppDept{fraApp, "lblAppDept", "Department:"};
    forms::TextBox TxtApp_Dept{fraApp, "TxtApp_Dept"};
    forms::Label lblAppDate{fraApp, "lblAppDate", "Date:"};
    forms::TextBox txtAppDate{fraApp, "txtAppDate"};
    forms::DatePicker DTPAppDate{fraApp, "DTPAppDate"};
    forms::Label lblAppTime{fraApp, "lblAppTime", "Time:"};
    forms::TextBox txtAppTime{fraApp, "txtAppTime"};
    forms::TimePicker DTPAppTime{fraApp, "DTPAppTime"};
    forms::Label lblAppEmail{fraApp, "lblAppEmail", "E-mail:"};
    forms::TextBox TxtApp_Email{fraApp, "TxtApp_Email"};
    forms::Label lblAppHP{fraApp, "lblAppHP", "H/P:"};
    forms::TextBox TxtApp_HP{fraApp, "TxtApp_HP"};
    forms::Label lblRemark{fraApp, "lblRemark", "Remark:"};
    forms::TextBox txtRemark{fraApp, "txtRemark"};
    forms::Label lblAppKeyedBy{fraApp, "lblAppKeyedBy", "Keyed By:"};
    forms::TextBox TxtApp_KeyedBy{fraApp, "TxtApp_KeyedBy"};
    forms::Frame fraAppTrigger{fraApp, "fraAppTrigger", "Notice"};
    std::array<forms::OptionButton, 3> optApp_Trigger{{{fraAppTrigger, "optApp_Trigger(0)", "None"},
                                                       {fraAppTrigger, "optApp_Trigger(1)", "Email"},
                                                       {fraAppTrigger, "optApp_Trigger(2)", "H/P (012/019)"}}};
    forms::Label lblAppEdit{page_, "lblAppEdit", "Appointment:"};
    forms::ComboBox ComboApp_edit{page_, "ComboApp_edit"};

    forms::CommandButton CmdNewApp{page_, "CmdNewApp", "New"};
    forms::CommandButton CmdEditApp{page_, "CmdEditApp", "Edit"};
    forms::CommandButton CmdDelApp{page_, "CmdDelApp", "Delete"};
    forms::CommandButton CmdSaveApp{page_, "CmdSaveApp", "Save"};
    forms::CommandButton CmdCancelApp{page_, "CmdCancelApp", "Cancel"};
    forms::CommandButton CmdExitApp{page_, "CmdExitApp", "Exit"};
    forms::Frame fraAppNavigation{page_, "fraAppNavigation", "Navigation :"};
    forms::OptionButton AppOptionOn{fraAppNavigation, "AppOptionOn", "On"};
    forms::OptionButton AppOptionOff{fraAppNavigation, "AppOptionOff", "Off"};
    forms::CommandButton CmdTopApp{fraAppNavigation, "CmdTopApp", "Top"};
    forms::CommandButton CmdPrevApp{fraAppNavigation, "CmdPrevApp", "Prev"};
    forms::CommandButton CmdNextApp{fraAppNavigation, "CmdNextApp", "Next"};
    forms::CommandButton CmdEndApp{fraAppNavigation, "CmdEndApp", "End"};

private:
    void layOut();
};

} // namespace desk::registration
