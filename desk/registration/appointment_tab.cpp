/*
 * Lays out the appointment tab and switches its controls by mode. The constructor places
 * everything once and connects the navigation's Off option. After that cmdbuttonApp reads the
 * window's AppMode, looks up its row in States and applies it to fields, pickers and buttons, so
 * AppMode has to be set before the call. The notice options depend on the settings file instead
 * and are switched by ApplyMailTriggerSetting.
 */
#include "appointment_tab.h"

#include "frm_registration.h"
#include "tab_layout.h"

#include "common/record_mode.h"
#include "common/settings_file.h"

#include "core/clock.h"
#include "core/runtime_error.h"
#include "forms/msgbox.h"

namespace desk::registration {

namespace {

struct AppStates {
    bool entry; // fields open, pickers shown, Save and Cancel offered
    // Shows and enables the appointment list and its label beside the entry frame.
    bool editList;
    // Runs initialApp once the controls are switched.
    bool clear;
};

// Search differs from Normal only in not clearing, so texts already in the fields stay there.
const ModeTable<AppStates> States{
    {{RecordMode::New}, {true, false, true}},
    {{RecordMode::Edit, RecordMode::Del}, {true, true, true}},
    {{RecordMode::Cancel, RecordMode::Save, RecordMode::Normal}, {false, false, true}},
    {{RecordMode::Search}, {false, false, false}},
};

} // namespace

// The controls' initialisers in the class use page_, so it must stay declared ahead of them.
AppointmentTab::AppointmentTab(FrmRegistration &window, forms::TabPage &page) : window_(window), page_(page)
{
    layOut();
    AppOptionOff.Click = [this] { AppNavigationDisable(); };
}

void AppointmentTab::layOut()
{
    fraApp.Move(120, 480, 8000, 5460);
    // Has to run before the pickers are placed, since they take Left and Top from the date and
    // time texts positioned here.
    StackRows({{lblAppName, ComboApp_Name, 4000},
               {lblAppCompany, TxtApp_company, 4000},
               {lblAppContact, TxtApp_Contact, 2400},
               {lblAppPurpose, TxtApp_Purpose, 4000},
               {lblAppPerson, ComboApp_Person, 4000},
               {lblAppDept, TxtApp_Dept, 2400},
               {lblAppDate, txtAppDate, 1800},
               {lblAppTime, txtAppTime, 1800},
               {lblAppEmail, TxtApp_Email, 4000},
               {lblAppHP, TxtApp_HP, 2400},
               {lblRemark, txtRemark, 4000},
               {lblAppKeyedBy, TxtApp_KeyedBy, 1500}},
              120, 1560, 1740, 300, 420);
    // The pickers stand where the date and time texts are, shown in their stead.
    DTPAppDate.Move(txtAppDate.Left(), txtAppDate.Top(), 1800, RowHeight);
    DTPAppTime.Move(txtAppTime.Left(), txtAppTime.Top(), 1800, RowHeight);
    fraAppTrigger.Move(5880, 300, 1980, 1320);
    // Tops are 300, 630 and 960; the last option ends at 1215, inside the frame's height of 1320.
    for (size_t i = 0; i < optApp_Trigger.size(); ++i)
        optApp_Trigger[i].Move(120, 300 + int(i) * 330, 1740, 255);
    lblAppEdit.Move(8280, 630, 3300, 255);
    ComboApp_edit.Move(8280, 900, 3300, RowHeight);
    LineUp({&CmdNewApp, &CmdEditApp, &CmdDelApp, &CmdSaveApp, &CmdCancelApp, &CmdExitApp}, 120, 6060, 1200);
    fraAppNavigation.Move(120, 6540, NavigationWidth, NavigationHeight);
    PlaceNavigation(AppOptionOn, AppOptionOff, {&CmdTopApp, &CmdPrevApp, &CmdNextApp, &CmdEndApp});
}

void AppointmentTab::initialApp()
{
    ComboApp_Name.SetText(QString());
    for (forms::TextBox *box : {&TxtApp_company, &TxtApp_Contact, &TxtApp_Purpose, &TxtApp_Email, &txtAppDate,
                                &txtAppTime, &txtRemark, &TxtApp_Dept, &TxtApp_HP, &TxtApp_KeyedBy})
        box->SetText(QString());
    ComboApp_Person.SetText(QString());
    optApp_Trigger[0].SetValue(true);
    DTPAppTime.SetValue(core::Now().time());
    DTPAppDate.SetValue(core::Today());
}

void AppointmentTab::cmdbuttonApp()
{
    // A mode without a row in the table leaves the tab as it stands.
    const AppStates *s = States.Find(window_.AppMode);
    if (!s)
        return;
    try {
        for (forms::Control *field : std::initializer_list<forms::Control *>{
                 &ComboApp_Name, &TxtApp_company, &TxtApp_Contact, &TxtApp_Purpose, &TxtApp_Email, &txtRemark,
                 &TxtApp_Dept, &TxtApp_HP, &ComboApp_Person, &TxtApp_KeyedBy, &txtAppDate, &txtAppTime, &DTPAppDate,
                 &DTPAppTime})
            field->SetEnabled(s->entry);
        // Picker and text occupy the same spot, so the two are shown in opposition and exactly one
        // of each pair is visible.
        DTPAppDate.SetVisible(s->entry);
        DTPAppTime.SetVisible(s->entry);
        txtAppDate.SetVisible(!s->entry);
        txtAppTime.SetVisible(!s->entry);
        if (s->entry)
            optApp_Trigger[0].SetValue(true);
        CmdSaveApp.SetEnabled(s->entry);
        CmdCancelApp.SetEnabled(s->entry);
        // The reverse of Save and Cancel: while an entry is open, New, Edit, Delete and Exit are
        // disabled.
        for (forms::CommandButton *b : {&CmdNewApp, &CmdEditApp, &CmdDelApp, &CmdExitApp})
            b->SetEnabled(!s->entry);
        ComboApp_edit.SetEnabled(s->editList);
        ComboApp_edit.SetVisible(s->editList);
        lblAppEdit.SetVisible(s->editList);
        // Comes after the fields are enabled above, because a disabled control cannot take the
        // focus.
        if (s->entry)
            ComboApp_Name.SetFocus();
        // New, Edit and Del clear as well, so an entry starts from empty fields with the pickers
        // at the current date and time.
        if (s->clear)
            initialApp();
    } catch (const core::RuntimeError &e) {
        // Controls switched before the error keep their new state; nothing is rolled back.
        forms::ShowError(e);
    }
}

void AppointmentTab::ApplyMailTriggerSetting()
{
    QString valid;
    const bool read = ReadIniValue(QStringLiteral("MailServerSetting"), QStringLiteral("Valid"), valid);
    // A missing setting counts as no, and so does "yes", because the comparison is case-sensitive.
    // Option 0, "None", is not touched.
    const bool offered = read && valid == QLatin1String("Yes");
    optApp_Trigger[1].SetEnabled(offered);
    optApp_Trigger[2].SetEnabled(offered);
}

// Only switches the four buttons off; it runs when AppOptionOff is clicked and leaves rsApp as it
// is.
void AppointmentTab::AppNavigationDisable()
{
    for (forms::CommandButton *b : {&CmdTopApp, &CmdPrevApp, &CmdNextApp, &CmdEndApp})
        b->SetEnabled(false);
}

} // namespace desk::registration
