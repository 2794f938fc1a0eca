// The Appointment tab's entry: the picker of Edit and Delete, the showing
// and writing of a row, and Save with its checks and the notice.
#include "desk/registration/appointments/appointment_tab.h"

#include "desk/registration/frm_registration.h"
#include "desk/registration/tab_support.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"

#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"

namespace desk::registration {

namespace {

// Carries an appointment between the table and the fields: a pick or a matching time opens the
// whole row in rsAppRow_, ShowRow copies it to the fields, and Save checks the fields, asks for a
// confirmation and writes them back. rsApp serves to find a row's ID, while pickedId_ says which
// row an edit or deletion may touch, so a pick has to come before those two saves. Notices go out
// after the row is stored. Times are cut to the minute on their way into the table.
QTime ToMinute(const QTime &t) { return QTime(t.hour(), t.minute()); }

} // namespace

NoticeKind AppointmentTab::SelectedNotice() const
{
    if (optApp_Trigger[1].Value())
        return NoticeKind::Email;
    return optApp_Trigger[2].Value() ? NoticeKind::Sms : NoticeKind::None;
}

// Goes by the list index first, because two entries may read alike and the text alone could not
// tell their IDs apart. The index counts only while its entry still reads as the box does; typed
// text is looked up among the entries.
std::optional<qint32> AppointmentTab::PickedFromEditList() const
{
    const int index = ComboApp_edit.ListIndex();
    if (index >= 0 && size_t(index) < editEntries_.size() && editEntries_[size_t(index)].text == ComboApp_edit.Text())
        return editEntries_[size_t(index)].id;
    return EntryId(editEntries_, ComboApp_edit.Text());
}

void AppointmentTab::ComboApp_edit_Click()
{
    if (ComboApp_edit.Text().isEmpty())
        return;
    Trapped([&] {
        const std::optional<qint32> id = PickedFromEditList();
        // The fields open before the row is looked for, so that a refused pick does not leave them
        // locked by the pick before it.
        SetEnabledStates({{&ComboApp_Name, true},
                          {&TxtApp_company, true},
                          {&TxtApp_Purpose, true},
                          {&ComboApp_Person, true},
                          {&TxtApp_Dept, true},
                          {&TxtApp_HP, true},
                          {&TxtApp_Email, true},
                          {&txtRemark, true},
                          {&TxtApp_Contact, true}},
                         nullptr);
        ShowPickersOrTexts(true);
        // The entry may outlive its row when another desk deletes it, so the fetch can fail
        // although the ID was found in the list.
        if (!id || !rsApp.IsOpen() || !records::FilterOnId(rsApp, *id) ||
            !records::OpenAppointmentRow(rsAppRow_, *id)) {
            // Without this a Save after the refusal would still work on the appointment picked
            // before.
            pickedId_.reset();
            return RefuseClearing(QStringLiteral("Record Does Not Exist!"), ComboApp_edit);
        }
        pickedId_ = id;
        ShowRow();
        const bool deleting = mode() == RecordMode::Del;
        SetEnabledStates({{&ComboApp_Name, false},
                          {&TxtApp_company, false},
                          {&TxtApp_Purpose, !deleting},
                          {&ComboApp_Person, !deleting},
                          {&TxtApp_Dept, !deleting},
                          {&TxtApp_HP, !deleting},
                          {&TxtApp_Email, !deleting},
                          {&txtRemark, !deleting},
                          {&TxtApp_Contact, !deleting}},
                         nullptr);
        // Name, company, date and time name the appointment: shown, not changed.
        ShowPickersOrTexts(false);
    });
}

// Text that matches no entry is cleared before the focus returns, so leaving the box again counts
// as empty and brings no second message.
void AppointmentTab::ComboApp_edit_LostFocus()
{
    if (ComboApp_edit.Text().isEmpty() || PickedFromEditList())
        return;
    Inform(QStringLiteral("Record Does Not Exist!"));
    ComboApp_edit.SetText(QString());
    PassOver([this] { ComboApp_edit.SetFocus(); });
}

void AppointmentTab::TxtApp_company_GotFocus()
{
    OnError(
        [&] {
            // A name picked from the list brings its appointment's visitor, day and time.
            const std::optional<qint32> id = EntryId(nameEntries_, ComboApp_Name.Text());
            if (id) {
                // A search closes the recordset, so it may have to be opened again here. When the
                // filter finds nothing, the fields stay as typed.
                if (!rsApp.IsOpen())
                    records::OpenPendingAppointments(rsApp);
                if (records::FilterOnId(rsApp, *id)) {
                    ComboApp_Name.SetText(rsApp.Field(QStringLiteral("Name")).ToString());
                    TxtApp_company.SetText(rsApp.Field(QStringLiteral("Company")).ToString());
                    DTPAppDate.SetValue(rsApp.Field(QStringLiteral("DATEIN")));
                    DTPAppTime.SetValue(rsApp.Field(QStringLiteral("timein")));
                    txtAppDate.SetText(core::FormatDayMonthYear(DTPAppDate.Value()));
                    txtAppTime.SetText(core::FormatHourMinuteAmPm(DTPAppTime.Value()));
                }
            }
            // Tested after the fill, so that it holds for a typed name as well as for one taken
            // from the list.
            if (core::Trim(ComboApp_Name.Text()).isEmpty())
                Refuse(QStringLiteral("Name Cannot Be Blank!"), ComboApp_Name);
        },
        [&](const core::RuntimeError &) { Refuse(QStringLiteral("Invalid Entry!"), TxtApp_company); });
}

void AppointmentTab::DTPAppTime_Change()
{
    Trapped([&] {
        if (!rsApp.IsOpen())
            return;
        const bool found = records::FilterOnVisit(rsApp, ComboApp_Name.Text(), TxtApp_company.Text(),
                                                  DTPAppDate.Value(), DTPAppTime.Value());
        if (mode() == RecordMode::Edit || mode() == RecordMode::Del) {
            // The old pick is dropped first and the new one kept only once its row is open. If the
            // row is gone, pickedId_ stays empty and Save answers that the record does not exist.
            pickedId_.reset();
            const qint32 id = found ? qint32(rsApp.Field(QStringLiteral("ID")).ToLong()) : 0;
            if (found && AppRetrieveData())
                pickedId_ = id;
        } else if (mode() == RecordMode::New && found) {
            // An early word to the user; SaveNew checks again, since name, company or date can
            // still change after the time.
            Refuse(QStringLiteral("Record Already Exist!"), ComboApp_Name);
        }
    });
}

bool AppointmentTab::AppRetrieveData()
{
    if (!records::OpenAppointmentRow(rsAppRow_, qint32(rsApp.Field(QStringLiteral("ID")).ToLong()))) {
        initialApp();
        return false;
    }
    ShowRow();
    return true;
}

bool AppointmentTab::RowIsOn(qint32 id) const
{
    // The order matters: a field can be read only from an open recordset that stands on a row.
    return rsAppRow_.IsOpen() && !rsAppRow_.Eof() && rsAppRow_.Field(QStringLiteral("ID")).ToLong() == id;
}

void AppointmentTab::ShowRow()
{
    const auto text = [this](const char *column) { return rsAppRow_.Field(QLatin1String(column)).ToString(); };
    ComboApp_Name.SetText(text("Name"));
    TxtApp_Purpose.SetText(text("Purpose"));
    ComboApp_Person.SetText(text("PersonToVisit"));
    TxtApp_Email.SetText(text("EMail"));
    TxtApp_Dept.SetText(text("Department"));
    TxtApp_HP.SetText(text("HP"));
    // A row stored without a notice letter has no notice: read as SMS, its
    // Save would ask for a number it never had.
    const QString trigger = core::Trim(text("Trigger"));
    // The NoticeKind value is the button's index, so both must keep the order None 0, Email 1, SMS
    // 2. A stored "M" gives 1; an unknown letter such as "X" gives 2.
    optApp_Trigger[size_t(trigger.isEmpty() ? NoticeKind::None : NoticeFromTrigger(trigger))].SetValue(true);
    txtRemark.SetText(text("ApmtRemark"));
    // The pickers are set even when the texts are shown in their place, because appSaveData and
    // Notify read the date and time from the pickers.
    DTPAppDate.SetValue(rsAppRow_.Field(QStringLiteral("DATEIN")));
    DTPAppTime.SetValue(rsAppRow_.Field(QStringLiteral("timein")));
    txtAppDate.SetText(core::FormatDayMonthYear(DTPAppDate.Value()));
    txtAppTime.SetText(core::FormatHourMinuteAmPm(DTPAppTime.Value()));
    TxtApp_KeyedBy.SetText(text("KeyedBy"));
    TxtApp_company.SetText(text("Company"));
    TxtApp_Contact.SetText(text("contact"));
}

// Needs rsAppRow_ on the row to be written. Flag and ID are not touched, so an edited appointment
// stays pending under its own ID; SaveNew sets the flag itself.
void AppointmentTab::appSaveData()
{
    rsAppRow_.SetField(QStringLiteral("Name"), ComboApp_Name.Text());
    rsAppRow_.SetField(QStringLiteral("Company"), TxtApp_company.Text());
    rsAppRow_.SetField(QStringLiteral("Purpose"), TxtApp_Purpose.Text());
    rsAppRow_.SetField(QStringLiteral("Trigger"), TriggerLetter(SelectedNotice()));
    rsAppRow_.SetField(QStringLiteral("EMail"), TxtApp_Email.Text());
    rsAppRow_.SetField(QStringLiteral("DATEIN"), DTPAppDate.Value());
    // Seconds are dropped: 10:30:45 is stored as 10:30, which is also what the time text shows.
    rsAppRow_.SetField(QStringLiteral("timein"), ToMinute(DTPAppTime.Value()));
    rsAppRow_.SetField(QStringLiteral("KeyedBy"), TxtApp_KeyedBy.Text());
    rsAppRow_.SetField(QStringLiteral("contact"), TxtApp_Contact.Text());
    rsAppRow_.SetField(QStringLiteral("PersonToVisit"), ComboApp_Person.Text());
    rsAppRow_.SetField(QStringLiteral("HP"), TxtApp_HP.Text());
    rsAppRow_.SetField(QStringLiteral("Department"), TxtApp_Dept.Text());
    rsAppRow_.SetField(QStringLiteral("ApmtRemark"), core::Trim(txtRemark.Text()));
}

bool AppointmentTab::CheckEntry(NoticeRecipient &recipient)
{
    // The order of the table is the order of the refusals. Each text is trimmed for the test, so a
    // box of blanks counts as empty.
    const struct {
        forms::Control &box;
        QString text;
        const char *message;
    } blanks[] = {
        {ComboApp_Name, ComboApp_Name.Text(), "Name Cannot Be Blank!"},
        {TxtApp_company, TxtApp_company.Text(), "Company Cannot Be Blank!"},
        {TxtApp_Contact, TxtApp_Contact.Text(), "Contact Number Cannot Be Blank!"},
        {TxtApp_Purpose, TxtApp_Purpose.Text(), "Purpose Of Visit Cannot Be Blank!"},
        {ComboApp_Person, ComboApp_Person.Text(), "Person to Visit Cannot Be Blank!"},
    };
    // A deletion shows its fields locked: a refused box opens so that the focus can go there.
    const auto refuse = [this](const QString &message, forms::Control &box) {
        if (mode() == RecordMode::Del)
            box.SetEnabled(true);
        Refuse(message, box);
    };
    for (const auto &blank : blanks)
        if (core::Trim(blank.text).isEmpty()) {
            refuse(QLatin1String(blank.message), blank.box);
            return false;
        }
    // Asked of the buttons themselves, because SelectedNotice answers None both for the "None"
    // button and for no button at all.
    if (!optApp_Trigger[0].Value() && !optApp_Trigger[1].Value() && !optApp_Trigger[2].Value()) {
        Warn(QStringLiteral("Please select a triggering option!"));
        return false;
    }
    const NoticeKind kind = SelectedNotice();
    forms::TextBox &checked = kind == NoticeKind::Sms ? TxtApp_HP : TxtApp_Email;
    // A deletion shows its fields locked: the checked box opens so that the focus can go there.
    if (mode() == RecordMode::Del)
        checked.SetEnabled(true);
    // What this leaves in recipient decides later whether Notify is called: with neither an
    // address nor a reason, the saves stay silent.
    const std::optional<NoticeRefusal> refusal = CheckNoticeRecipient(kind, TxtApp_Email.Text(), TxtApp_HP.Text(),
                                                                      recipient);
    if (refusal) {
        Refuse(refusal->message, refusal->box == NoticeBox::HP ? static_cast<forms::Control &>(TxtApp_HP)
                                                               : static_cast<forms::Control &>(TxtApp_Email));
        return false;
    }
    return true;
}

void AppointmentTab::CmdSaveApp_Click()
{
    Trapped([&] {
        NoticeRecipient recipient;
        if (!CheckEntry(recipient))
            return;
        // A deletion has passed the same checks as an entry by now. In a mode other than these
        // three nothing is written and the tab just closes the entry.
        switch (mode()) {
        case RecordMode::New: return SaveNew(recipient);
        case RecordMode::Edit: return SaveEdit(recipient);
        case RecordMode::Del: return SaveDelete();
        default: return ClosingSteps();
        }
    });
}

void AppointmentTab::Notify(const NoticeRecipient &recipient)
{
    // The visit is read from the fields, not from the row, so this has to run while they still
    // show the entry, before ClosingSteps.
    SendAppointmentNotice({ComboApp_Name.Text(), TxtApp_company.Text(), DTPAppDate.Value(), DTPAppTime.Value()},
                          recipient);
}

void AppointmentTab::SaveNew(const NoticeRecipient &recipient)
{
    if (!Confirm(reference_.Mode()))
        return;
    if (!rsApp.IsOpen())
        records::OpenPendingAppointments(rsApp);
    // The table is asked afresh: another desk may have stored the same visit.
    if (records::FilterOnVisit(rsApp, ComboApp_Name.Text(), TxtApp_company.Text(), DTPAppDate.Value(),
                               DTPAppTime.Value()) ||
        records::PendingAppointmentExists(ComboApp_Name.Text(), TxtApp_company.Text(), DTPAppDate.Value(),
                                          DTPAppTime.Value()))
        return Refuse(QStringLiteral("Record Already Exist!"), ComboApp_Name);
    records::OpenNewAppointment(rsAppRow_);
    rsAppRow_.AddNew();
    appSaveData();
    // "F" marks the appointment as pending; the check-in that uses it turns the flag to "T".
    rsAppRow_.SetField(QStringLiteral("Flag"), QStringLiteral("F"));
    StoreRow(rsAppRow_, [this] { records::StoreAppointment(rsAppRow_); });
    // A reason without an address also goes to Notify, so that the user can be told why nothing
    // was sent. The row is stored by then and stays.
    if (!recipient.address.isEmpty() || !recipient.noNoticeReason.isEmpty())
        Notify(recipient);
    ClosingSteps();
}

void AppointmentTab::SaveEdit(const NoticeRecipient &recipient)
{
    if (!Confirm(reference_.Mode()))
        return;
    if (!rsApp.IsOpen())
        return reference_.CancelledOperation();
    // The open row must be the picked one; otherwise the fields would be written over another
    // appointment.
    if (!pickedId_ || !RowIsOn(*pickedId_))
        return Warn(QStringLiteral("Record does not Exist."));
    appSaveData();
    StoreRow(rsAppRow_, [this] { records::StoreAppointment(rsAppRow_); });
    const bool noticeFor = !recipient.address.isEmpty() || !recipient.noNoticeReason.isEmpty();
    // Asked after the store, so a No holds back the notice but not the change. The question is
    // left out when the e-mail option is disabled or there is nobody to notify.
    if (optApp_Trigger[1].Enabled() && noticeFor &&
        Ask(QStringLiteral(" Resend mail/sms to ") + ComboApp_Person.Text() + QStringLiteral("? ")))
        Notify(recipient);
    ClosingSteps();
}

void AppointmentTab::SaveDelete()
{
    // After a No or a missing record the mode stays on deletion; name and company open again and
    // the name gets the focus for another try.
    const auto reopenKey = [this] {
        SetEnabledStates({{&ComboApp_Name, true}, {&TxtApp_company, true}}, &ComboApp_Name);
    };
    if (!Confirm(reference_.Mode()))
        return reopenKey();
    if (!rsApp.IsOpen())
        return reference_.CancelledOperation();
    if (!pickedId_ || !RowIsOn(*pickedId_)) {
        Warn(QStringLiteral("Record does not Exist."));
        return reopenKey();
    }
    records::DeleteAppointment(rsAppRow_);
    ClosingSteps();
}

void AppointmentTab::ClosingSteps()
{
    // The kept IDs date from before the save, so they go before the shared steps finish the entry.
    editEntries_.clear();
    nameEntries_.clear();
    reference_.Finish();
}

} // namespace desk::registration
