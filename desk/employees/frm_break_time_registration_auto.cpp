/*
 * Books punches from an attendance file in repeated passes and lists the day's registrations in a
 * grid. The timer and the window's activation both lead to getFile, which lets one pass run at a
 * time and refreshes the grid when something was booked. The grid reads from today_, so it must
 * let go of that recordset before it is closed or replaced.
 */
#include "desk/employees/frm_break_time_registration_auto.h"

#include "desk/records/tracking_records.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"

#include "platform/core/clock.h"
#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/forms/msgbox.h"

#include <QEvent>

namespace desk {

namespace {

constexpr int PassInterval = 20000;

constexpr int ColumnWidths[] = {1500, 1500, 1500, 1500, 1500, 1500, 2500, 2300};

} // namespace

FrmBreakTimeRegistrationAuto::FrmBreakTimeRegistrationAuto()
    : forms::Window(QStringLiteral("FrmBreakTimeRegistrationAuto"))
{
    SetCaption(QStringLiteral("Employee In/Out Tracking - Time Clock"));
    SetClientSize(14280, 6420);
    fraEmpBreakTimeRegAuto.Move(120, 60, 14040, 5595);
    grdEmpRegistration.Move(120, 240, 13800, 5235);
    lblPass.Move(120, 5900, 12720, 300);
    CmdCancel.Move(12960, 5820, 1200, 460);
    tmrTimer.SetEnabled(false);
    tmrTimer.SetInterval(PassInterval);
    tmrTimer.Elapsed = [this] { getFile(); };
    CmdCancel.Click = [this] { Unload(); };
}

// Members are destroyed after this body, so the grid has dropped its pointer to today_ before
// either of them goes.
FrmBreakTimeRegistrationAuto::~FrmBreakTimeRegistrationAuto() { grdEmpRegistration.SetRecordset(nullptr); }

void FrmBreakTimeRegistrationAuto::Form_Load()
{
    ShowTodayRegistrations();
    tmrTimer.SetEnabled(true);
}

void FrmBreakTimeRegistrationAuto::Form_Unload(int &)
{
    tmrTimer.SetEnabled(false);
    grdEmpRegistration.SetRecordset(nullptr);
    if (today_.IsOpen())
        today_.Close();
}

// A pass that ended at 10:00:00.0 blocks an activation at 10:00:00.4 but not one at 10:00:01.0.
void FrmBreakTimeRegistrationAuto::changeEvent(QEvent *event)
{
    forms::Window::changeEvent(event);
    // Each activation runs a pass, but not the one that follows the close of
    // a box the pass itself showed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && IsLoaded() && !passing_ &&
        (!lastPass_.isValid() || lastPass_.msecsTo(core::Now()) >= 1000))
        getFile();
}

void FrmBreakTimeRegistrationAuto::getFile()
{
    if (passing_)
        return;
    // A warning box can let events through while the pass is still open; the flag and the stopped
    // timer keep a second pass from starting inside it.
    passing_ = true;
    tmrTimer.SetEnabled(false);
    Trapped([&] {
        const ClockPass pass = import_.RunPass(DbConnection(), CurrentSession().CurrentUserId, core::Today());
        if (pass.outcome == ClockPass::Outcome::NoFile) {
            // Warns once per absence: the flag stays set over later passes and is cleared when the
            // file is found again.
            if (!missingSaid_)
                Warn(QStringLiteral("Attendance file is not found. Check your file path setting."));
            missingSaid_ = true;
        } else {
            missingSaid_ = false;
            if (pass.outcome == ClockPass::Outcome::BadFormat)
                Warn(pass.message);
            if (pass.registered > 0)
                ShowTodayRegistrations();
            // What the last pass that read punches did stays in view until
            // another reads some.
            if (pass.registered > 0 || pass.rejected > 0)
                lblPass.SetCaption(QStringLiteral("Read at %1: %2 booked, %3 rejected (why: %4)")
                                       .arg(core::FormatLongTime(core::Now().time()))
                                       .arg(pass.registered)
                                       .arg(pass.rejected)
                                       .arg(RejectFileOf(GetLocation(2))));
        }
    });
    // Taken after any box has closed, so the one-second gap in changeEvent counts from there.
    lastPass_ = core::Now();
    passing_ = false;
    // The window may have been unloaded during the pass, and then the timer must stay off.
    if (IsLoaded())
        tmrTimer.SetEnabled(true);
}

void FrmBreakTimeRegistrationAuto::ShowTodayRegistrations()
{
    Trapped([&] {
        grdEmpRegistration.SetRecordset(nullptr);
        if (today_.IsOpen())
            today_.Close();
        records::OpenRegistrationsOfDay(today_, DbConnection(), core::Today());
        grdEmpRegistration.SetRecordset(&today_);
        // Set again after each new recordset, one width per column from the left.
        for (int column = 0; column < int(std::size(ColumnWidths)); ++column)
            grdEmpRegistration.SetColumnWidth(column, ColumnWidths[column]);
    });
}

} // namespace desk
