#pragma once

#include "desk/records/archive_records.h"

#include "platform/forms/buttons.h"
#include "platform/forms/date_time_picker.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/window.h"

#include <optional>

namespace desk::reports {

// What one of the nine maintenance windows does.
struct MaintenanceSetup {
    QString name;
    QString caption;
    std::optional<records::PurgeKind> purge; // a purge window, of this kind (appointments: by the choice)
    records::MoveKind move = records::MoveKind::ArchiveVisits;
    bool appointmentChoice = false; // the appointment purge: "Purge By:" and the question about today
    QString doneWord;               // "purged", "archived", "restored"
};

MaintenanceSetup PurgeWindow(records::PurgeKind kind); // UsedAppointments stands for the appointment window
MaintenanceSetup MoveWindow(records::MoveKind kind);

// A purge, archive or restore-archive window: a range of days, "OK" runs
// it on the maintenance service, showing beside the buttons how many records
// are done after each batch, and says how many records it dealt with;
// "Cancel" closes.
class FrmMaintenance : public forms::Window {
    Q_OBJECT
public:
    explicit FrmMaintenance(MaintenanceSetup setup);

    forms::Label lblRegfrom{*this, "lblRegfrom", "Date (From):"};
    forms::DatePicker DTPFrom{*this, "DTPFrom"};
    forms::Label lblRegto{*this, "lblRegto", "Date (To):"};
    forms::DatePicker DTPTo{*this, "DTPTo"};
    forms::Frame fraPurgeBy{*this, "fraPurgeBy", "Purge By:"};
    forms::OptionButton ConfirmOption{fraPurgeBy, "ConfirmOption", " Confirmed Appointment"};
    forms::OptionButton CancelOption{fraPurgeBy, "CancelOption", " Canceled Appointment"};
    forms::OptionButton optBoth{fraPurgeBy, "optBoth", " Both"};
    forms::CommandButton cmdOK{*this, "cmdOK", "OK"};
    forms::CommandButton cmdCancel{*this, "cmdCancel", "Cancel"};
    forms::Label lblProgress{*this, "lblProgress"};

protected:
    void Form_Load() override;

private:
    void cmdOK_Click();
    records::PurgeKind AppointmentKind() const;
    void ShowProgress(qint64 done, qint64 total);

    const MaintenanceSetup setup_;
};

} // namespace desk::reports
