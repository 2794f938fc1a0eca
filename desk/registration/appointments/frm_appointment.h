#pragma once

#include "desk/records/pending_appointment_records.h"

#include "platform/forms/buttons.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

#include <vector>

namespace desk {

// "Appointment List": today's pending appointments, from which a check-in
// starts. Picking one shows its company, time, purpose and person to visit;
// OK keeps it (and stores its purpose) for the registration window to take
// over; Cancel and the close box keep nothing.
class FrmAppointment : public forms::Window {
    Q_OBJECT
public:
    FrmAppointment();

    // Whether the window was closed with OK.
    bool ShowInfo() const { return AppointmentAccepted_; }
    // The appointment OK kept: its number, the person it visits and that
    // person's department ("" for none).
    qint32 PickedId() const { return pickedId_; }
    const QString &PickedPerson() const { return pickedPerson_; }
    const QString &PickedDepartment() const { return pickedDepartment_; }

    // The picked appointment's texts; emptied at load, set by a pick.
    QString AppointmentName, AppointmentCompany, AppointmentContact, AppointmentPurpose;

    forms::Label lblApp{*this, "lblApp", "Appointment:"};
    forms::ComboBox ComboApp{*this, "ComboApp", forms::ComboBox::Style::DropdownList};
    forms::Label lblCompany{*this, "lblCompany", "Company:"};
    forms::TextBox Txt_company{*this, "Txt_company"};
    forms::Label lblTimeIn{*this, "lblTimeIn", "Appointment Time:"};
    forms::TextBox txt_timein{*this, "txt_timein"};
    forms::Label lblPurpose{*this, "lblPurpose", "Purpose Of Visit:"};
    forms::TextBox Txt_Purpose{*this, "Txt_Purpose"};
    forms::Label lblPersonVisit{*this, "lblPersonVisit", "Person To Visit:"};
    forms::TextBox txt_PersonVisit{*this, "txt_PersonVisit"};
    forms::CommandButton cmdExit{*this, "cmdExit", "OK"};
    forms::CommandButton cmdCancel{*this, "cmdCancel", "Cancel"};

protected:
    void Form_Load() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;

private:
    void ComboApp_Click();
    void cmdExit_Click();
    void cmdCancel_Click();

    std::vector<records::PendingAppointment> appointments_; // in list order
    bool AppointmentAccepted_ = false;
    qint32 pickedId_ = 0;
    QString pickedPerson_;
    QString pickedDepartment_;
};

} // namespace desk
