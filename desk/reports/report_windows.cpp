#include "desk/reports/report_windows.h"

#include "desk/reports/frm_backup.h"
#include "desk/reports/frm_maintenance.h"
#include "desk/reports/frm_report_options.h"

#include "desk/common/window_catalog.h"

namespace desk {

namespace {

using namespace reports;

template <typename Setup>
WindowFactory options(Setup setup)
{
    return [setup] { return std::make_unique<FrmReportOptions>(setup()); };
}

WindowFactory maintenance(MaintenanceSetup setup)
{
    return [setup] { return std::make_unique<FrmMaintenance>(setup); };
}

WindowFactory backup(FrmBackup::Direction direction)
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
std::vector<ReportWindow> reportWindows()
{
    return {
        {"Frmbadge", options(BadgeWindow)},
        {"Frmdept", options(DeptWindow)},
        {"FrmApp", options([] { return AppointmentWindow(false); })},
        {"FrmAppN", options([] { return AppointmentWindow(true); })},
        {"FrmblackListedN", options([] { return BlackListWindow(false); })},
        {"FrmblackListed", options([] { return BlackListWindow(true); })},
        {"FrmRegIn", options([] { return RegistrationWindow(RegistrationList::In); })},
        {"FrmReg", options([] { return RegistrationWindow(RegistrationList::Out); })},
        {"FrmRegex", options([] { return RegistrationWindow(RegistrationList::Exceptional); })},
        {"FrmSummary", options(SummaryWindow)},
        {"FrmPurgeApp", maintenance(PurgeWindow(records::PurgeKind::UsedAppointments))},
        {"FrmPurgeBlack", maintenance(PurgeWindow(records::PurgeKind::ReleasedBlackList))},
        {"FrmPurgeReg", maintenance(PurgeWindow(records::PurgeKind::FinishedVisits))},
        {"FrmArcApp", maintenance(MoveWindow(records::MoveKind::ArchiveAppointments))},
        {"FrmArcBlack", maintenance(MoveWindow(records::MoveKind::ArchiveBlackList))},
        {"FrmArcReg", maintenance(MoveWindow(records::MoveKind::ArchiveVisits))},
        {"FrmRetArcApp", maintenance(MoveWindow(records::MoveKind::RestoreAppointments))},
        {"FrmRetArcBlack", maintenance(MoveWindow(records::MoveKind::RestoreBlackList))},
        {"FrmRetArcReg", maintenance(MoveWindow(records::MoveKind::RestoreVisits))},
        {"Frmbackup", backup(FrmBackup::Direction::Backup)},
        {"FrmRestore", backup(FrmBackup::Direction::Restore)},
    };
}

} // namespace

void RegisterReportWindows()
{
    for (ReportWindow &window : reportWindows())
        RegisterWindow(QLatin1String(window.name), std::move(window.make));
}

} // namespace desk
