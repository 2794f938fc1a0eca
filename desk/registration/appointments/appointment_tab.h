#pragma once

#include "desk/records/appointment_records.h"
#include "desk/registration/appointments/appointment_notice.h"
#include "desk/registration/reference/reference_tab.h"

#include "desk/base/record_navigation.h"
#include "desk/common/record_mode.h"

#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/date_time_picker.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/text_box.h"

#include <array>
#include <optional>
#include <vector>

namespace desk {
class FrmRegistration;
}

namespace desk::registration {

// Tab 1 of the registration window, "Appointment": expected visitors, the
// person each comes to see, and a notice to that person by e-mail or SMS.
// A record tab of the shared pattern (reference_tab.h) on the window's
// AppMode; its own are the pickers that stand in for the date and time
// texts during an entry, the edit and delete picker, the person to visit,
// Save's checks and the notice. A search clears the fields before it shows what it found and closes the recordset
// after. Every list entry (the name list,
// the edit and delete picker, the search list) keeps its appointment's ID,
// by which a pick fetches its whole row.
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
    // Closes the appointments and the row picked from them; the frame calls
    // it when it cancels the tab or unloads.
    void CloseAppointments();

    // The handlers, by control and event.
    void AppOptionOn_Click();
    void CmdNewApp_Click();
    void CmdEditApp_Click();
    void CmdDelApp_Click();
    void CmdSaveApp_Click();
    void CmdCancelApp_Click();
    void CmdExitApp_Click();
    void ComboApp_edit_Click();
    void ComboApp_edit_LostFocus();
    void ComboApp_Person_Click();
    void DTPAppTime_Change();
    void TxtApp_company_GotFocus();
    void CmdApp_Search_Click();

    // The appointments the tab browses, edits or searches, with the columns
    // of their list entries only; the frame closes it when it cancels the tab.
    db::Recordset rsApp;

    forms::Frame fraApp{page_, "fraApp", "Appointment Entry"};
    forms::Label lblAppName{fraApp, "lblAppName", "Name: "};
    forms::ComboBox ComboApp_Name{fraApp, "ComboApp_Name"};
    forms::Label lblAppCompany{fraApp, "lblAppCompany", "Company:"};
    forms::TextBox TxtApp_company{fraApp, "TxtApp_company"};
    forms::Label lblAppContact{fraApp, "lblAppContact", "Contact #:"};
    forms::TextBox TxtApp_Contact{fraApp, "TxtApp_Contact"};
    forms::Label lblAppPurpose{fraApp, "lblAppPurpose", "Purpose Visit:"};
    forms::TextBox TxtApp_Purpose{fraApp, "TxtApp_Purpose"};
    forms::Label lblAppPerson{fraApp, "lblAppPerson", "Person To Visit:"};
    forms::ComboBox ComboApp_Person{fraApp, "ComboApp_Person"};
    forms::Label lblAppDept{fraApp, "lblAppDept", "Department: "};
    forms::TextBox TxtApp_Dept{fraApp, "TxtApp_Dept"};
    forms::Label lblAppDate{fraApp, "lblAppDate", "Date:"};
    forms::TextBox txtAppDate{fraApp, "txtAppDate"};
    forms::DatePicker DTPAppDate{fraApp, "DTPAppDate"};
    forms::Label lblAppTime{fraApp, "lblAppTime", "Time: "};
    forms::TextBox txtAppTime{fraApp, "txtAppTime"};
    forms::TimePicker DTPAppTime{fraApp, "DTPAppTime"};
    forms::Label lblAppEmail{fraApp, "lblAppEmail", "Email: "};
    forms::TextBox TxtApp_Email{fraApp, "TxtApp_Email"};
    forms::Label lblAppHP{fraApp, "lblAppHP", "H/P:"};
    forms::TextBox TxtApp_HP{fraApp, "TxtApp_HP"};
    forms::Label lblRemark{fraApp, "lblRemark", "Remark: "};
    forms::TextBox txtRemark{fraApp, "txtRemark"};
    forms::Label lblAppKeyedBy{fraApp, "lblAppKeyedBy", "Keyed By:"};
    forms::TextBox TxtApp_KeyedBy{fraApp, "TxtApp_KeyedBy"};
    forms::Frame fraTrigger{fraApp, "fraTrigger", "Triggered By:"};
    std::array<forms::OptionButton, 3> optApp_Trigger{{{fraTrigger, "optApp_Trigger(0)", "None"},
                                                       {fraTrigger, "optApp_Trigger(1)", "Email"},
                                                       {fraTrigger, "optApp_Trigger(2)", "H/P (012/019)"}}};
    forms::ComboBox ComboApp_edit{page_, "ComboApp_edit"};

    forms::Frame fraAppSearch{page_, "fraAppSearch", "Searched By:"};
    forms::TextBox TxtApp_SearchType{fraAppSearch, "TxtApp_SearchType"};
    forms::Label lblAppLetters{fraAppSearch, "lblAppLetters", "[N]ame     [C]ompany"};
    forms::ComboBox ComboApp_Search{fraAppSearch, "ComboApp_Search"};
    forms::CommandButton CmdApp_Search{fraAppSearch, "CmdApp_Search", "Search"};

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
    void LayOut();
    void ConnectControls();
    RecordMode &mode() const;
    // (Re)opens rsApp on the pending appointments and fills the picker (Edit,
    // Delete) or the name list (any other mode) with their entries.
    void Appopen();
    bool BeginEntry(RecordMode entry);
    void FillSearchList(QChar letter);
    bool find(QChar letter, const QString &value);
    void LoadEmployeeNames();
    // Shows the appointment of rsApp's current entry, its row fetched by ID;
    // false, with the fields emptied, when another desk deleted it since.
    bool AppRetrieveData();
    void ShowRow();
    // Whether rsAppRow_ holds appointment id, as a pick fetched it.
    bool RowIsOn(qint32 id) const;
    // Writes the fields into rsAppRow_ (a new row after AddNew).
    void appSaveData();
    // Save's checks, in order; false after the first refusal.
    bool CheckEntry(NoticeRecipient &recipient);
    void SaveNew(const NoticeRecipient &recipient);
    void SaveEdit(const NoticeRecipient &recipient);
    void SaveDelete();
    void ClosingSteps();
    void Notify(const NoticeRecipient &recipient);
    NoticeKind SelectedNotice() const;
    std::optional<qint32> PickedFromEditList() const;
    void ShowPickersOrTexts(bool pickers);

    // The whole row of the appointment shown or picked, kept from the pick to
    // the write so that a change by another desk in between is refused.
    db::Recordset rsAppRow_;
    std::vector<records::AppointmentEntry> nameEntries_, editEntries_, searchEntries_;
    // The appointment an Edit or Delete works on: picked in ComboApp_edit or
    // found by the time picker.
    std::optional<qint32> pickedId_;
    ReferenceTab reference_;
};

} // namespace desk::registration
