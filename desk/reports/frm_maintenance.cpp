/*
 * Serves the purge, archive and restore-archive windows with one class, driven by a
 * MaintenanceSetup. PurgeWindow and MoveWindow turn a kind into that setup, and FrmMaintenance
 * keeps it unchanged to decide its layout and its work. OK checks the range, then runs PurgeRange
 * when the setup holds a purge kind and MoveRange otherwise, with ShowProgress called back during
 * the run and the count reported at the end.
 */
#include "desk/reports/frm_maintenance.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"

#include "platform/core/clock.h"
#include "platform/core/runtime_error.h"
#include "platform/forms/msgbox.h"

#include <QWidget>

namespace desk::reports {

MaintenanceSetup PurgeWindow(records::PurgeKind kind)
{
    switch (kind) {
    case records::PurgeKind::ReleasedBlackList:
        return {QStringLiteral("FrmPurgeBlack"), QStringLiteral("Purge Black-Listed Transaction"), kind, {}, false,
                QStringLiteral("purged")};
    case records::PurgeKind::FinishedVisits:
        return {QStringLiteral("FrmPurgeReg"), QStringLiteral("Purge Check Out Transaction"), kind, {}, false,
                QStringLiteral("purged")};
    // The remaining kinds share the appointment window. The kind stored here merely marks it as a
    // purge, since the option buttons supply the real one through AppointmentKind.
    default:
        return {QStringLiteral("FrmPurgeApp"), QStringLiteral("Purge Appointment Transaction"), kind, {}, true,
                QStringLiteral("purged")};
    }
}

MaintenanceSetup MoveWindow(records::MoveKind kind)
{
    struct Row {
        records::MoveKind kind;
        const char *name;
        const char *caption;
    };
    static const Row rows[] = {
        {records::MoveKind::ArchiveAppointments, "FrmArcApp", "Archive Appointment Transaction"},
        {records::MoveKind::ArchiveBlackList, "FrmArcBlack", "Archive Black-Listed Transaction"},
        {records::MoveKind::ArchiveVisits, "FrmArcReg", "Archive Check Out Transaction"},
        {records::MoveKind::RestoreAppointments, "FrmRetArcApp", "Restore Archiving Data - Appointment"},
        {records::MoveKind::RestoreBlackList, "FrmRetArcBlack", "Restore Archiving Data - Black-Listed"},
        {records::MoveKind::RestoreVisits, "FrmRetArcReg", "Restore Archiving Data - Check Out"},
    };
    for (const Row &r : rows) {
        if (r.kind == kind) {
            // The done word follows from the window name: FrmRetArcApp gives "restored", FrmArcApp
            // gives "archived". Renaming a row can therefore change the closing message.
            const bool restore = QLatin1String(r.name).startsWith(QLatin1String("FrmRet"));
            return {QLatin1String(r.name),
                    QLatin1String(r.caption),
                    std::nullopt,
                    kind,
                    false,
                    restore ? QStringLiteral("restored") : QStringLiteral("archived")};
        }
    }
    return {};
}

// The base class is built first, so it reads setup.name before setup is moved into setup_.
FrmMaintenance::FrmMaintenance(MaintenanceSetup setup) : forms::Window(setup.name), setup_(std::move(setup))
{
    SetCaption(setup_.caption);
    SetClientSize(4695, setup_.appointmentChoice ? 3495 : 2175);
    lblRegfrom.Move(240, 390, 1335, 255);
    DTPFrom.Move(1680, 360, 2535, 315);
    lblRegto.Move(240, 870, 1335, 255);
    DTPTo.Move(1680, 840, 2535, 315);
    fraPurgeBy.Move(240, 1320, 3975, 1215);
    ConfirmOption.Move(240, 270, 3495, 255);
    CancelOption.Move(240, 570, 3495, 255);
    optBoth.Move(240, 870, 3495, 255);
    fraPurgeBy.SetVisible(setup_.appointmentChoice);
    // The buttons move up when the choice frame is hidden. Either way 335 units remain below them:
    // 3495 - 2760 - 400 and 2175 - 1440 - 400.
    const int buttons = setup_.appointmentChoice ? 2760 : 1440;
    cmdOK.Move(2160, buttons, 975, 400);
    cmdCancel.Move(3240, buttons, 975, 400);
    lblProgress.Move(240, buttons + 75, 1800, 255);
    cmdOK.Click = [this] { cmdOK_Click(); };
    cmdCancel.Click = [this] { Unload(); };
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
}

void FrmMaintenance::Form_Load()
{
    DTPTo.SetValue(core::Today());
    DTPFrom.SetValue(core::Today());
    ConfirmOption.SetValue(true);
}

// optBoth is not read: whatever is neither confirmed nor canceled counts as both.
records::PurgeKind FrmMaintenance::AppointmentKind() const
{
    if (ConfirmOption.Value())
        return records::PurgeKind::UsedAppointments;
    if (CancelOption.Value())
        return records::PurgeKind::UnusedAppointments;
    return records::PurgeKind::AllAppointments;
}

void FrmMaintenance::cmdOK_Click()
{
    const QDate from = DTPFrom.Value(), to = DTPTo.Value();
    if (from > to) {
        Refuse(QStringLiteral("Invalid Range!"), DTPTo);
        return;
    }
    Session &session = CurrentSession();
    // Both pickers load with today, so an untouched appointment purge asks first; answering no
    // returns to the window with nothing done.
    if (setup_.appointmentChoice && (from == core::Today() || to == core::Today())) {
        if (!Ask(QStringLiteral("Are you sure you want to include today's record?"))) {
            DTPFrom.SetFocus();
            return;
        }
    }
    qint64 count = 0;
    records::RangeRun run;
    run.progress = [this](qint64 done, qint64 total) { ShowProgress(done, total); };
    lblProgress.SetCaption(QString());
    const bool done = Trapped([&] {
        // The choice takes precedence over the stored kind; *setup_.purge is read only after purge
        // is known to be set.
        if (setup_.purge)
            count = records::PurgeRange(DbConnection(), setup_.appointmentChoice ? AppointmentKind() : *setup_.purge,
                                        from, to, session.CurrentUserLevel, run);
        else
            count = MoveRange(DbConnection(), setup_.move, from, to, session.CurrentUserLevel, run);
    });
    // A trapped error ends here, so no count is claimed for a run that did not finish.
    if (!done)
        return;
    Warn(QStringLiteral("Processing Completed. Records %1: %2.").arg(setup_.doneWord).arg(count));
}

void FrmMaintenance::ShowProgress(qint64 done, qint64 total)
{
    // The run holds the window's thread: the line is drawn at once.
    lblProgress.SetCaption(QStringLiteral("%1 of %2 done").arg(done).arg(total));
    // repaint() paints before it returns, whereas update() would wait for the event loop that the
    // run is holding up.
    lblProgress.widget()->repaint();
}

} // namespace desk::reports
