// Today's appointments and the security pass, from the Visitor
// Registration tab.

#include "desk/registration/visits/registration_tab.h"

#include "desk/records/department_records.h"
#include "desk/records/visit_records.h"
#include "desk/registration/appointments/frm_appointment.h"
#include "desk/registration/frm_registration.h"
#include "desk/registration/pass/security_pass.h"
#include "desk/registration/tab_support.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/settings_file.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/recordset.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/show.h"
#include "platform/report/preview.h"
#include "platform/report/recordset_source.h"

namespace desk::registration {

namespace {

// The site's name as the settings file gives it.
QString SiteName()
{
    QString name;
    ReadIniValue(QStringLiteral("Company"), QStringLiteral("CompanyName"), name);
    return name;
}

} // namespace

// Lets the user pick one of today's appointments and carries it into the boxes. The picker is a
// local window, so whatever is needed from it is read before the handler returns.
void RegistrationTab::CmdDisplay_Click()
{
    Trapped([&] {
        if (core::Trim(ComboReg_Id.Text()).isEmpty())
            return Refuse(QStringLiteral("Please enter Identification Number before viewing today's appointment "
                                         "history!"),
                          ComboReg_Id);
        FrmAppointment picker;
        forms::ShowModal(picker, &window_);
        // These four are taken over before ShowInfo is tested, so they replace the values of an
        // earlier pick either way. AppointmentPurpose matters beyond this handler:
        // TxtReg_Purpose_GotFocus writes it into the purpose box.
        AppointmentName = picker.AppointmentName;
        AppointmentCompany = picker.AppointmentCompany;
        AppointmentContact = picker.AppointmentContact;
        AppointmentPurpose = picker.AppointmentPurpose;
        if (!picker.ShowInfo())
            return;
        // Kept on the window because SaveCheckIn passes it on with the visit.
        window_.AppointmentId = picker.PickedId();
        // An appointment without a person leaves the box as it is.
        if (!picker.PickedPerson().isEmpty())
            txtPerson.SetText(picker.PickedPerson());
        // The visit goes to the department of the person it visits, when that
        // is a department code of the desk; else the box keeps what it has.
        if (const std::optional<QString> dept = records::DepartmentCode(DbConnection(),
                                                                        core::Trim(picker.PickedDepartment())))
            ComboReg_Dept.SetText(*dept);
        TxtReg_Contact.SetText(AppointmentContact);
        TxtReg_Company.SetText(AppointmentCompany);
        TxtReg_Name.SetText(AppointmentName);
        TxtReg_Purpose.SetText(AppointmentPurpose);
    });
}

void RegistrationTab::cmdSecurityPass_Click()
{
    // Trimmed once here, as the query takes the number as given; a blank one ends the click
    // without a message.
    const QString id = core::Trim(ComboReg_Id.Text());
    if (id.isEmpty())
        return;
    Trapped([&] {
        const QString title = SiteName();
        db::Recordset rows;
        records::OpenSecurityPassData(rows, DbConnection(), id);
        // Tested before the preview is built, so an empty pass is never shown.
        if (rows.Eof())
            return Warn(QStringLiteral("This visitor has no visit on site: there is no security pass to print."));
        // The order of these locals matters. The design holds a pointer to source, and source is
        // built on rows; C++ destroys locals in reverse, so pass goes first, then source, then
        // rows. Declaring source after pass would leave the design pointing at a destroyed object
        // for a moment.
        report::RecordsetSource source(rows);
        report::Design pass = SecurityPassDesign(title);
        pass.SetDataSource(&source);
        report::ShowPreview(pass, &window_);
    });
}

} // namespace desk::registration
