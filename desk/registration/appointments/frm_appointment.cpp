/*
 * Runs the window that picks one pending appointment. Loading reads today's appointments and fills
 * the combo box; a click there copies the chosen record into the text boxes and public fields and
 * enables OK. OK stores the purpose and keeps the picked values before it marks the window
 * accepted, so callers should read those values only when acceptance is set.
 */
#include "desk/registration/appointments/frm_appointment.h"

#include "desk/registration/tab_layout.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"

#include "platform/core/clock.h"
#include "platform/core/runtime_error.h"
#include "platform/forms/msgbox.h"

namespace desk {

using records::PendingAppointment;

FrmAppointment::FrmAppointment() : forms::Window(QStringLiteral("FrmAppointment"))
{
    SetCaption(QStringLiteral("Appointment List"));
    SetClientSize(6240, 3240);
    lblApp.Move(120, 180, 1560, 255);
    ComboApp.Move(1800, 120, 4200, RowHeight);
    StackRows({{lblCompany, Txt_company, 4200},
               {lblTimeIn, txt_timein, 1800},
               {lblPurpose, Txt_Purpose, 4200},
               {lblPersonVisit, txt_PersonVisit, 4200}},
              120, 1560, 1800, 600, 420);
    LineUp({&cmdExit, &cmdCancel}, 3720, 2460, 1200);
    for (forms::TextBox *box : {&Txt_company, &txt_timein, &Txt_Purpose, &txt_PersonVisit})
        box->SetEnabled(false);
    SetDefaultButton(&cmdExit);
    SetCancelButton(&cmdCancel);
    ComboApp.Click = [this] { ComboApp_Click(); };
    cmdExit.Click = [this] { cmdExit_Click(); };
    cmdCancel.Click = [this] { cmdCancel_Click(); };
}

void FrmAppointment::Form_Load()
{
    AppointmentAccepted_ = false;
    Trapped([&] {
        try {
            appointments_ = records::PendingAppointmentsOn(DbConnection(), core::Today());
        } catch (const core::RuntimeError &e) {
            // The provider's unspecified error passes over this step.
            if (e.Number() != core::errors::Unspecified)
                throw;
        }
        // OK stays disabled until a pick, because nothing is selected after the list is refilled.
        cmdExit.SetEnabled(false);
        AppointmentName.clear();
        AppointmentCompany.clear();
        AppointmentContact.clear();
        AppointmentPurpose.clear();
        ComboApp.Clear();
        // Entries go in vector order, since the click handlers use the list index directly as an
        // index into appointments_.
        for (const records::PendingAppointment &a : appointments_)
            ComboApp.AddItem(a.entry);
    });
}

void FrmAppointment::Form_QueryUnload(int &, int unloadMode)
{
    // The close box is Cancel.
    if (unloadMode == forms::VbFormControlMenu)
        AppointmentAccepted_ = false;
}

void FrmAppointment::ComboApp_Click()
{
    const int index = ComboApp.ListIndex();
    // ListIndex is negative when nothing is selected; that test must come before the cast, which
    // would turn -1 into a huge size_t.
    if (index < 0 || size_t(index) >= appointments_.size())
        return;
    const records::PendingAppointment &a = appointments_[size_t(index)];
    Txt_company.SetText(a.company);
    txt_timein.SetText(a.time);
    Txt_Purpose.SetText(a.purpose);
    txt_PersonVisit.SetText(a.person);
    AppointmentPurpose = Txt_Purpose.Text();
    AppointmentCompany = a.company;
    AppointmentContact = a.contact;
    AppointmentName = a.name;
    cmdExit.SetEnabled(true);
}

void FrmAppointment::cmdExit_Click()
{
    const int index = ComboApp.ListIndex();
    if (!Trapped([&] {
            if (index >= 0 && size_t(index) < appointments_.size()) {
                const records::PendingAppointment &a = appointments_[size_t(index)];
                // An empty purpose is stored as a single space, not as an empty string.
                const QString purpose = Txt_Purpose.Text().isEmpty() ? QStringLiteral(" ") : Txt_Purpose.Text();
                records::SetAppointmentPurpose(DbConnection(), a.id, purpose);
                // The picked values are set after the database write, so a write that throws
                // leaves them as they were.
                pickedId_ = a.id;
                pickedPerson_ = txt_PersonVisit.Text();
                pickedDepartment_ = a.department;
            }
        }))
        return;
    // Reached only when the trapped step succeeds; after a failure the window stays open and is
    // not marked accepted.
    AppointmentAccepted_ = true;
    Unload();
}

void FrmAppointment::cmdCancel_Click()
{
    AppointmentAccepted_ = false;
    Unload();
}

} // namespace desk
