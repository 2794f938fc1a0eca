/*
 * Drives the Appointments tab: places and wires its controls, fills its lists from the appointment
 * records and switches the controls with the record mode. The mode is kept in the window, and
 * reference_ runs the shared course of entry, navigation and search, calling back into this class
 * to open, close, clear and show rows. A mode is set first, then Appopen fills the list it needs
 * and cmdbuttonApp applies its States row. Pending appointments and search results use the same
 * recordset, rsApp, so opening one replaces the other.
 */
#include "desk/registration/appointments/appointment_tab.h"

#include "desk/records/employee_records.h"
#include "desk/registration/frm_registration.h"
#include "desk/registration/tab_layout.h"
#include "desk/registration/tab_support.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/input_filters.h"
#include "desk/common/settings_file.h"

#include "platform/core/clock.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/forms/msgbox.h"

namespace desk::registration {

namespace {

// What a record mode means for the controls; cmdbuttonApp applies it.
struct AppStates {
    bool entry; // fields open, pickers shown, Save and Cancel offered
    // Shows and enables the picker of existing appointments.
    bool editList;
    // Empties the fields as the last step of the switch.
    bool clear;
};

// Search is the one row that does not clear, so entering that mode leaves the fields as they are.
// Edit and Del differ from New only in offering the picker.
const ModeTable<AppStates> States{
    {{RecordMode::New}, {true, false, true}},
    {{RecordMode::Edit, RecordMode::Del}, {true, true, true}},
    {{RecordMode::Cancel, RecordMode::Save, RecordMode::Normal}, {false, false, true}},
    {{RecordMode::Search}, {false, false, false}},
};

} // namespace

// reference_ receives references to the window's mode and to this tab's controls, and callbacks
// that capture this, so the tab must stay at one address for as long as it is used. "NC" lists the
// search letters, N for name and C for company. The recordset callback gives null while rsApp is
// closed.
AppointmentTab::AppointmentTab(FrmRegistration &window, forms::TabPage &page)
    : window_(window),
      page_(page),
      reference_(
          window, window.AppMode,
          {AppOptionOn, AppOptionOff, CmdTopApp, CmdPrevApp, CmdNextApp, CmdEndApp, CmdNewApp, CmdEditApp, CmdDelApp,
           CmdSaveApp, CmdCancelApp, CmdExitApp, TxtApp_SearchType, ComboApp_Search, CmdApp_Search},
          {1, QStringLiteral("NC"), QStringLiteral("Search And Appointment cannot be performed at the same time!"),
           QStringLiteral("Please Enter Value!")},
          {[this] { Appopen(); }, [this] { CloseAppointments(); }, [this] { return rsApp.IsOpen() ? &rsApp : nullptr; },
           [this] { cmdbuttonApp(); }, [this] { initialApp(); }, [this] { AppRetrieveData(); },
           [this](QChar letter) { FillSearchList(letter); },
           [this](QChar letter, const QString &value) { return find(letter, value); }})
{
    LayOut();
    ConnectControls();
}

// Refers to the window's own field, so a mode set here is seen at once by reference_, which was
// given the same field.
RecordMode &AppointmentTab::mode() const { return window_.AppMode; }

void AppointmentTab::LayOut()
{
    fraApp.Move(120, 480, 8000, 5460);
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
    fraTrigger.Move(5880, 300, 1980, 1320);
    // One option every 330 units: the tops are 300, 630 and 960, and the last ends at 1215, inside
    // the frame's height of 1320.
    for (size_t i = 0; i < optApp_Trigger.size(); ++i)
        optApp_Trigger[i].Move(120, 300 + int(i) * 330, 1740, 255);
    ComboApp_edit.Move(8280, 900, 3300, RowHeight);
    fraAppSearch.Move(8280, 1500, 3360, 1740);
    TxtApp_SearchType.Move(120, 300, 480, RowHeight);
    lblAppLetters.Move(720, 330, 2520, 255);
    ComboApp_Search.Move(120, 780, 3120, RowHeight);
    CmdApp_Search.Move(2040, 1230, 1200, ButtonHeight);
    LineUp({&CmdNewApp, &CmdEditApp, &CmdDelApp, &CmdSaveApp, &CmdCancelApp, &CmdExitApp}, 120, 6060, 1200);
    fraAppNavigation.Move(120, 6540, NavigationWidth, NavigationHeight);
    PlaceNavigation(AppOptionOn, AppOptionOff, {CmdTopApp, CmdPrevApp, CmdNextApp, CmdEndApp});

    TxtApp_company.SetMaxLength(40);
    TxtApp_Contact.SetMaxLength(15);
    TxtApp_Purpose.SetMaxLength(40);
    TxtApp_HP.SetMaxLength(30);
    TxtApp_Email.SetMaxLength(50);
    TxtApp_Dept.SetMaxLength(50);
    txtRemark.SetMaxLength(50);
    TxtApp_SearchType.SetMaxLength(1);
    // These three only display. cmdbuttonApp leaves them out of its list of fields, so they stay
    // disabled in every mode.
    for (forms::Control *shown : std::initializer_list<forms::Control *>{&TxtApp_KeyedBy, &txtAppDate, &txtAppTime})
        shown->SetEnabled(false);
}

void AppointmentTab::ConnectControls()
{
    SetTabOrder(1, {&ComboApp_edit,     &ComboApp_Name,     &TxtApp_company,    &TxtApp_Contact, &TxtApp_Purpose,
                    &ComboApp_Person,   &TxtApp_Dept,       &DTPAppDate,        &txtAppDate,     &DTPAppTime,
                    &txtAppTime,        &TxtApp_Email,      &TxtApp_HP,         &txtRemark,      &TxtApp_KeyedBy,
                    &optApp_Trigger[0], &optApp_Trigger[1], &optApp_Trigger[2], &CmdNewApp,      &CmdEditApp,
                    &CmdDelApp,         &CmdSaveApp,        &CmdCancelApp,      &CmdExitApp,     &AppOptionOn,
                    &AppOptionOff,      &CmdTopApp,         &CmdPrevApp,        &CmdNextApp,     &CmdEndApp,
                    &TxtApp_SearchType, &ComboApp_Search,   &CmdApp_Search});
    reference_.Connect();
    AppOptionOn.Click = [this] { AppOptionOn_Click(); };
    CmdNewApp.Click = [this] { CmdNewApp_Click(); };
    CmdEditApp.Click = [this] { CmdEditApp_Click(); };
    CmdDelApp.Click = [this] { CmdDelApp_Click(); };
    CmdSaveApp.Click = [this] { CmdSaveApp_Click(); };
    CmdCancelApp.Click = [this] { CmdCancelApp_Click(); };
    CmdApp_Search.Click = [this] { CmdApp_Search_Click(); };
    ComboApp_edit.Click = [this] { ComboApp_edit_Click(); };
    ComboApp_edit.LostFocus = [this] { ComboApp_edit_LostFocus(); };
    ComboApp_Person.Click = [this] { ComboApp_Person_Click(); };
    DTPAppTime.Change = [this] { DTPAppTime_Change(); };
    TxtApp_company.GotFocus = [this] { TxtApp_company_GotFocus(); };
    // The name is cut as it changes, whereas the text boxes get their limits through SetMaxLength
    // in LayOut.
    ComboApp_Name.Change = [this] { KeepFirst(ComboApp_Name, 30); };
    // The contact number is checked on entering the next box, so a blank one is noticed before the
    // rest is filled in.
    TxtApp_Purpose.GotFocus = [this] {
        if (TxtApp_Contact.Text().isEmpty())
            Refuse(QStringLiteral("Contact Number Cannot Be Blank!"), TxtApp_Contact);
    };
    // Filters typed keys only. Text that code puts into the box, such as an employee's stored
    // number, does not pass here, which is why CheckNoticeRecipient tests the digits again.
    TxtApp_HP.KeyPress = [](int &key) { FilterKeyAscii(DigitsOnly, key); };
}

// Puts the fields back to a blank appointment for today, at the current minute and with no notice.
// Seconds are dropped: 08:05:42 becomes 08:05. The combo boxes lose their text but keep their
// lists.
void AppointmentTab::initialApp()
{
    ComboApp_Name.SetText(QString());
    for (forms::TextBox *box : {&TxtApp_company, &TxtApp_Contact, &TxtApp_Purpose, &TxtApp_Email, &txtAppDate,
                                &txtAppTime, &txtRemark, &TxtApp_Dept, &TxtApp_HP, &TxtApp_KeyedBy})
        box->SetText(QString());
    ComboApp_Person.SetText(QString());
    optApp_Trigger[0].SetValue(true);
    const QTime now = core::Now().time();
    DTPAppTime.SetValue(QTime(now.hour(), now.minute()));
    DTPAppDate.SetValue(core::Today());
}

// Picker and text share one place, so exactly one of each pair may be visible.
void AppointmentTab::ShowPickersOrTexts(bool pickers)
{
    DTPAppDate.SetVisible(pickers);
    DTPAppTime.SetVisible(pickers);
    txtAppDate.SetVisible(!pickers);
    txtAppTime.SetVisible(!pickers);
}

// Applies the current mode's row of States to the controls. A mode without a row changes nothing.
void AppointmentTab::cmdbuttonApp()
{
    const AppStates *s = States.Find(mode());
    if (!s)
        return;
    Trapped([&] {
        for (forms::Control *field : std::initializer_list<forms::Control *>{
                 &ComboApp_Name, &TxtApp_company, &TxtApp_Contact, &TxtApp_Purpose, &TxtApp_Email, &txtRemark,
                 &TxtApp_Dept, &TxtApp_HP, &ComboApp_Person, &DTPAppDate, &DTPAppTime})
            field->SetEnabled(s->entry);
        ShowPickersOrTexts(s->entry);
        // An entry starts with no notice chosen, so none goes out unless the user asks for it.
        if (s->entry)
            optApp_Trigger[0].SetValue(true);
        CmdSaveApp.SetEnabled(s->entry);
        CmdCancelApp.SetEnabled(s->entry);
        // The opposite of Save and Cancel: while an entry is open no other can be started and the
        // tab's Exit is off.
        for (forms::CommandButton *b : {&CmdNewApp, &CmdEditApp, &CmdDelApp, &CmdExitApp})
            b->SetEnabled(!s->entry);
        ComboApp_edit.SetEnabled(s->editList);
        ComboApp_edit.SetVisible(s->editList);
        // Has to follow the loop above, which enables the name box; a disabled control cannot take
        // the focus.
        if (s->entry)
            ComboApp_Name.SetFocus();
        // Clearing comes last, so values meant to stand in a new entry must be set after this
        // method has run.
        if (s->clear)
            initialApp();
    });
}

// Offers the e-mail and SMS options only when the settings file says exactly "Yes"; "yes", another
// value or an unreadable key turns both off. Option 0, no notice, is left alone and can still be
// chosen.
void AppointmentTab::ApplyMailTriggerSetting()
{
    QString valid;
    const bool read = ReadIniValue(QStringLiteral("MailServerSetting"), QStringLiteral("Valid"), valid);
    const bool offered = read && valid == QLatin1String("Yes");
    optApp_Trigger[1].SetEnabled(offered);
    optApp_Trigger[2].SetEnabled(offered);
}

void AppointmentTab::AppNavigationDisable() { reference_.NavigationDisable(); }

// Forgets the picked appointment along with the rows it came from. Recordsets that are not open
// are skipped, so calling this twice does no harm.
void AppointmentTab::CloseAppointments()
{
    pickedId_.reset();
    for (db::Recordset *rs : {&rsApp, &rsAppRow_})
        if (rs->IsOpen())
            rs->Close();
}

// Edit and Delete fill the picker, any other mode the name list.
void AppointmentTab::Appopen()
{
    // The old rows are closed first because rsApp is opened again on the next line.
    CloseAppointments();
    records::OpenPendingAppointments(rsApp);
    const bool picking = mode() == RecordMode::Edit || mode() == RecordMode::Del;
    ComboApp_edit.Clear();
    editEntries_.clear();
    if (picking) {
        // The entries are kept beside the list and added in the same order, so the two have to be
        // filled and emptied together.
        editEntries_ = records::EntriesOf(rsApp, records::EntryForm::ByName);
        for (const records::AppointmentEntry &e : editEntries_)
            ComboApp_edit.AddItem(e.text);
        // The entries run longer than the box is wide.
        ComboApp_edit.FitDropDownToItems();
        ComboApp_edit.SetVisible(true);
        ComboApp_edit.SetEnabled(true);
        return;
    }
    // Outside Edit and Delete the picker is hidden and the same pending rows go into the name box.
    ComboApp_edit.SetVisible(false);
    ComboApp_edit.SetEnabled(false);
    nameEntries_ = records::EntriesOf(rsApp, records::EntryForm::ByName);
    ComboApp_Name.Clear();
    for (const records::AppointmentEntry &e : nameEntries_)
        ComboApp_Name.AddItem(e.text);
    ComboApp_Name.FitDropDownToItems();
}

void AppointmentTab::AppOptionOn_Click() { reference_.OptionOn(); }

// The entry's mode is set before the pattern's open step runs, so that
// Appopen fills the list the mode needs.
bool AppointmentTab::BeginEntry(RecordMode entry)
{
    // entry is captured by value, and the step returns true to let the entry go on. The callers
    // stop when BeginEntry itself gives false.
    return reference_.BeginEntry(entry, [this, entry] {
        mode() = entry;
        return true;
    });
}

void AppointmentTab::CmdNewApp_Click()
{
    Trapped([this] {
        if (!BeginEntry(RecordMode::New))
            return;
        // These values are set only after BeginEntry, since initialApp would blank the keyed-by
        // box again.
        const QTime now = core::Now().time();
        DTPAppTime.SetValue(QTime(now.hour(), now.minute()));
        TxtApp_KeyedBy.SetText(CurrentSession().CurrentUserId);
        optApp_Trigger[0].SetValue(true);
        LoadEmployeeNames();
        // The new name is typed, not picked.
        ComboApp_Name.Clear();
        // Emptied with the list, so that no entry remains for a row no longer shown.
        nameEntries_.clear();
    });
}

void AppointmentTab::CmdEditApp_Click()
{
    Trapped([this] {
        if (!BeginEntry(RecordMode::Edit))
            return;
        // An edit may change the person to visit, so it needs the employee list; Delete does
        // without it.
        LoadEmployeeNames();
        // cmdbuttonApp puts the focus in the name box, but an edit begins with picking the
        // appointment.
        ComboApp_edit.SetFocus();
    });
}

void AppointmentTab::CmdDelApp_Click()
{
    Trapped([this] {
        if (!BeginEntry(RecordMode::Del))
            return;
        ComboApp_edit.SetFocus();
    });
}

void AppointmentTab::CmdCancelApp_Click()
{
    Trapped([this] {
        // Both lists are emptied together with their entries before the pattern cancels the entry.
        ComboApp_Name.Clear();
        ComboApp_edit.Clear();
        nameEntries_.clear();
        editEntries_.clear();
        reference_.Cancel();
        // New is disabled during an entry, so it can take the focus only after Cancel has brought
        // the buttons back.
        CmdNewApp.SetFocus();
    });
}

void AppointmentTab::CmdExitApp_Click() { reference_.Exit(); }

void AppointmentTab::LoadEmployeeNames()
{
    const QStringList names = records::EmployeeNames(DbConnection());
    // With no employees found, the list already in the box is kept.
    if (names.isEmpty())
        return;
    ComboApp_Person.Clear();
    for (const QString &name : names)
        if (!core::Trim(name).isEmpty())
            ComboApp_Person.AddItem(name);
}

// Fills department, e-mail and mobile number from the chosen employee's record, replacing what was
// typed there. These are the boxes a notice's recipient is taken from. If the name is blank or
// unknown, a warning is given and the three boxes keep their contents.
void AppointmentTab::ComboApp_Person_Click()
{
    Trapped([this] {
        if (ComboApp_Person.Text().isEmpty())
            return Warn(QStringLiteral("Person To Visit cannot be blank. "));
        const std::optional<records::EmployeeContact> employee = records::FindEmployeeContact(
            DbConnection(), core::Trim(ComboApp_Person.Text()));
        if (!employee)
            return Warn(QStringLiteral("Record does not Exist."));
        TxtApp_Dept.SetText(employee->department);
        TxtApp_Email.SetText(employee->email);
        TxtApp_HP.SetText(employee->mobile);
    });
}

// --- search ---

void AppointmentTab::FillSearchList(QChar letter)
{
    searchEntries_.clear();
    // Puts the search rows into rsApp in place of the pending appointments that Appopen loads
    // there.
    records::OpenAppointmentSearch(rsApp, letter);
    // N writes the entries by name, any other letter by company; find later compares the value
    // with these same entries.
    searchEntries_ = records::EntriesOf(rsApp,
                                        letter == u'N' ? records::EntryForm::ByName : records::EntryForm::ByCompany);
    for (const records::AppointmentEntry &e : searchEntries_)
        ComboApp_Search.AddItem(e.text);
    ComboApp_Search.FitDropDownToItems();
}

// The fields are cleared before the row found is shown.
bool AppointmentTab::find(QChar letter, const QString &value)
{
    // Normal is used because its row clears the fields and Search's does not, so a search without
    // a match leaves them blank.
    mode() = RecordMode::Normal;
    cmdbuttonApp();
    // CmdApp_Search_Click closes rsApp after each search, so the rows are fetched again here when
    // needed.
    if (!rsApp.IsOpen())
        FillSearchList(letter);
    // The row is shown only if one was found, and the result is true only if showing it worked as
    // well.
    return FindAppointment(rsApp, letter, searchEntries_, value) && AppRetrieveData();
}

void AppointmentTab::CmdApp_Search_Click()
{
    reference_.SearchClick();
    // Entries and recordset are dropped together once the search is over, so the next one reads
    // the current rows instead of old ones.
    searchEntries_.clear();
    PassOver([this] { CloseAppointments(); });
}

} // namespace desk::registration
