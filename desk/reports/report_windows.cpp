#include "report_windows.h"

#include "frm_backup.h"
#include "frm_maintenance.h"
#include "frm_report_options.h"

#include "common/window_catalog.h"

namespace desk {

namespace {

void registerOptions(reports::OptionWindowSpec (*spec)())
{
    const QString name = spec().name;
    RegisterWindow(name, [spec] { return std::make_unique<reports::FrmReportOptions>(spec()); });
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
        const MaintenanceSpec spec = PurgeWindow(kind);
        RegisterWindow(spec.name, [spec] { return std::make_unique<FrmMaintenance>(spec); });
    }
    for (MoveKind kind : {MoveKind::ArchiveAppointments, MoveKind::ArchiveBlackList, MoveKind::ArchiveVisits,
                          MoveKind::RestoreAppointments, MoveKind::RestoreBlackList, MoveKind::RestoreVisits}) {
        const MaintenanceSpec spec = MoveWindow(kind);
        RegisterWindow(spec.name, [spec] { return std::make_unique<FrmMaintenance>(spec); });
    }
    RegisterWindow(QStringLiteral("Frmbackup"),
                   [] { return std::make_unique<FrmBackup>(FrmBackup::Direction::Backup); });
    RegisterWindow(QStringLiteral("FrmRestore"),
                   [] { return std::make_unique<FrmBackup>(FrmBackup::Direction::Restore); });
}

} // namespace desk
