#include "desk/reports/report_windows.h"

#include "desk/reports/frm_backup.h"
#include "desk/reports/frm_maintenance.h"
#include "desk/reports/frm_report_options.h"

#include "desk/common/window_catalog.h"

namespace desk {

namespace {

void registerOptions(reports::OptionWindowSetup (*setup)())
{
    const QString name = setup().name;
    RegisterWindow(name, [setup] { return std::make_unique<reports::FrmReportOptions>(setup()); });
}

} // namespace

void RegisterReportWindows()
{
    using namespace reports;
    registerOptions(BadgeWindow);
    registerOptions(DeptWindow);
    registerOptions([] { return AppointmentWindow(false); });
    registerOptions([] { return AppointmentWindow(true); });
    registerOptions([] { return BlackListWindow(false); });
    registerOptions([] { return BlackListWindow(true); });
    registerOptions([] { return RegistrationWindow(RegistrationList::In); });
    registerOptions([] { return RegistrationWindow(RegistrationList::Out); });
    registerOptions([] { return RegistrationWindow(RegistrationList::Exceptional); });
    registerOptions(SummaryWindow);

    for (PurgeKind kind : {PurgeKind::UsedAppointments, PurgeKind::ReleasedBlackList, PurgeKind::FinishedVisits}) {
        const MaintenanceSetup setup = PurgeWindow(kind);
        RegisterWindow(setup.name, [setup] { return std::make_unique<FrmMaintenance>(setup); });
    }
    for (MoveKind kind : {MoveKind::ArchiveAppointments, MoveKind::ArchiveBlackList, MoveKind::ArchiveVisits,
                          MoveKind::RestoreAppointments, MoveKind::RestoreBlackList, MoveKind::RestoreVisits}) {
        const MaintenanceSetup setup = MoveWindow(kind);
        RegisterWindow(setup.name, [setup] { return std::make_unique<FrmMaintenance>(setup); });
    }
    RegisterWindow(QStringLiteral("Frmbackup"),
                   [] { return std::make_unique<FrmBackup>(FrmBackup::Direction::Backup); });
    RegisterWindow(QStringLiteral("FrmRestore"),
                   [] { return std::make_unique<FrmBackup>(FrmBackup::Direction::Restore); });
}

} // namespace desk
