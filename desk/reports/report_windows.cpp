#include "desk/reports/report_windows.h"

#include "desk/reports/frm_backup.h"
#include "desk/reports/frm_maintenance.h"
#include "desk/reports/frm_report_options.h"

#include "desk/common/window_catalog.h"

namespace desk {

namespace {

using namespace reports;

template <typename Setup>
WindowFactory Options(Setup setup)
{
    return [setup] { return std::make_unique<FrmReportOptions>(setup()); };
}

WindowFactory Maintenance(MaintenanceSetup setup)
{
    return [setup] { return std::make_unique<FrmMaintenance>(setup); };
}

WindowFactory BackupWindow(FrmBackup::Direction direction)
{
    return [direction] { return std::make_unique<FrmBackup>(direction); };
}

struct ReportWindow {
    const char *name;
    WindowFactory make;
};

// The windows of the report, utility and backup lists, by the name the main
// menu opens them by. These windows are data: the option windows' keys,
// queries and bindings are in option_window_setups.cpp (one function a
// window), the purge, archive and restore-archive windows' texts in
// frm_maintenance.cpp (PurgeWindow, MoveWindow), backup and restore in
// frm_backup.cpp.
std::vector<ReportWindow> ReportWindows()
{
    return {
        {"Frmbadge", Options(BadgeWindow)},
        {"Frmdept", Options(DeptWindow)},
        {"FrmApp", Options([] { return AppointmentWindow(false); })},
        {"FrmAppN", Options([] { return AppointmentWindow(true); })},
        {"FrmblackListedN", Options([] { return BlackListWindow(false); })},
        {"FrmblackListed", Options([] { return BlackListWindow(true); })},
        {"FrmRegIn", Options([] { return RegistrationWindow(RegistrationList::In); })},
        {"FrmReg", Options([] { return RegistrationWindow(RegistrationList::Out); })},
        {"FrmRegex", Options([] { return RegistrationWindow(RegistrationList::Exceptional); })},
        {"FrmSummary", Options(SummaryWindow)},
        {"FrmPurgeApp", Maintenance(PurgeWindow(records::PurgeKind::UsedAppointments))},
        {"FrmPurgeBlack", Maintenance(PurgeWindow(records::PurgeKind::ReleasedBlackList))},
        {"FrmPurgeReg", Maintenance(PurgeWindow(records::PurgeKind::FinishedVisits))},
        {"FrmArcApp", Maintenance(MoveWindow(records::MoveKind::ArchiveAppointments))},
        {"FrmArcBlack", Maintenance(MoveWindow(records::MoveKind::ArchiveBlackList))},
        {"FrmArcReg", Maintenance(MoveWindow(records::MoveKind::ArchiveVisits))},
        {"FrmRetArcApp", Maintenance(MoveWindow(records::MoveKind::RestoreAppointments))},
        {"FrmRetArcBlack", Maintenance(MoveWindow(records::MoveKind::RestoreBlackList))},
        {"FrmRetArcReg", Maintenance(MoveWindow(records::MoveKind::RestoreVisits))},
        {"Frmbackup", BackupWindow(FrmBackup::Direction::Backup)},
        {"FrmRestore", BackupWindow(FrmBackup::Direction::Restore)},
    };
}

} // namespace

void RegisterReportWindows()
{
    for (ReportWindow &window : ReportWindows())
        RegisterWindow(QLatin1String(window.name), std::move(window.make));
}

} // namespace desk
