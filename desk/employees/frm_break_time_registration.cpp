/*
 * Runs two tabs of the same shape over the day's tracking rows. A look-up reads the row for the
 * employee number, sets the flags that say which step is done, and starts the tab's timer; each
 * tick uses those flags to find the box to refresh. Save goes through PrepareSave, reads the row
 * again, and falls back to a look-up if the row no longer matches the flags. Otherwise it inserts
 * a time-out or completes the row, and a fresh look-up then shows the result from the database.
 */
#include "desk/employees/frm_break_time_registration.h"

#include "desk/common/break_settings.h"
#include "desk/common/handler_trap.h"
#include "desk/common/window_interfaces.h"
#include "desk/employees/text_colour.h"
#include "desk/records/employee_records.h"
#include "desk/records/tracking_records.h"

#include "desk/base/session.h"
#include "desk/common/prompts.h"
#include "desk/common/save_moment.h"
#include "desk/common/window_catalog.h"
#include "desk/common/window_layout.h"

#include "platform/core/clock.h"
#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/show.h"

#include <functional>

namespace desk {

namespace {

constexpr int ClockInterval = 1000;

QString DateLabel(const QDate &day) { return day.toString(QStringLiteral("dd-MMM-yyyy")); }

// A null time becomes empty text, so ToTime is not asked of a value that holds none.
QString StoredTimeText(const core::Value &time)
{
    return time.IsNull() ? QString() : core::FormatLongTime(time.ToTime());
}

// The colour is set on each call because the same box may have shown the running clock before.
void ShowStored(forms::TextBox &box, const core::Value &time)
{
    SetTextColour(box, StoredColour);
    box.SetText(StoredTimeText(time));
}

// Save reads this text back through ParseClockText, so the format written here must stay one that
// ParseClockText understands.
void ShowClock(forms::TextBox &box)
{
    SetTextColour(box, ClockColour);
    box.SetText(ClockText(core::Now().time()));
}

} // namespace

FrmBreakTimeRegistration::FrmBreakTimeRegistration() : forms::Window(QStringLiteral("FrmBreakTimeRegistration"))
{
    SetCaption(QStringLiteral("Employee In/Out Tracking - Bar Code/Manual"));
    LayOut();
    tmrTimer.SetInterval(ClockInterval);
    tmrTimer_Exit.SetInterval(ClockInterval);
    // Both clocks stay off until a look-up has set the flags that tell a tick which box is due.
    tmrTimer.SetEnabled(false);
    tmrTimer_Exit.SetEnabled(false);
    tmrTimer.Elapsed = [this] { Tick(); };
    tmrTimer_Exit.Elapsed = [this] { TickExit(); };
    SSTab1.Click = [this](int) { SSTab1_Click(); };

    // Entering the number box stops the clock; a look-up starts it again, as does the end of a
    // HeldClock once the focus is elsewhere.
    cboEmpID.GotFocus = [this] { tmrTimer.SetEnabled(false); };
    // An index below zero means no list entry is chosen, so there is no number to look up.
    cboEmpID.Click = [this] {
        if (cboEmpID.ListIndex() >= 0)
            LookupBreak();
    };
    cboEmpID.KeyPress = [this](int &key) {
        if (key == 13)
            LookupBreak();
    };
    // Follows the text, not the record: a running Time In clock enables the button too, before the
    // return is saved.
    txtTimeIn.Change = [this] { cmdProperty.SetEnabled(!txtTimeIn.Text().isEmpty()); };
    SaveOnEnter(txtTimeOut, cmdOK, &FrmBreakTimeRegistration::cmdOK_Click);
    SaveOnEnter(txtTimeIn, cmdOK, &FrmBreakTimeRegistration::cmdOK_Click);
    cmdOK.Click = [this] { cmdOK_Click(); };
    cmdProperty.Click = [this] { OpenPropertyRelease(cboEmpID.Text()); };
    CmdCancel.Click = [this] { Unload(); };

    cboEmpID_Exit.GotFocus = [this] { tmrTimer_Exit.SetEnabled(false); };
    cboEmpID_Exit.Click = [this] {
        if (cboEmpID_Exit.ListIndex() >= 0)
            LookupExitPermit();
    };
    cboEmpID_Exit.KeyPress = [this](int &key) {
        if (key == 13)
            LookupExitPermit();
    };
    txtTimeIn_Exit.Change = [this] { cmdProperty_Exit.SetEnabled(!txtTimeIn_Exit.Text().isEmpty()); };
    SaveOnEnter(txtTimeOut_Exit, cmdOK_Exit, &FrmBreakTimeRegistration::cmdOK_Exit_Click);
    SaveOnEnter(txtTimeIn_Exit, cmdOK_Exit, &FrmBreakTimeRegistration::cmdOK_Exit_Click);
    cmdOK_Exit.Click = [this] { cmdOK_Exit_Click(); };
    cmdProperty_Exit.Click = [this] { OpenPropertyRelease(cboEmpID_Exit.Text()); };
    cmdCancel_Exit.Click = [this] { Unload(); };
}

void FrmBreakTimeRegistration::LayOut()
{
    SetClientSize(7215, 5280);
    SSTab1.Move(120, 120, 6975, 5040);
    // Holds references, so copying a Line into the initializer list does not copy the controls.
    struct Line {
        forms::Label &label;
        forms::Control &box;
        int top;
    };
    const auto place = [](std::initializer_list<Line> lines) {
        for (const Line &l : lines) {
            // The label sits 40 below the top of its box: for the row at 240 the box starts at 240
            // and the label at 280.
            l.label.Move(240, l.top + 40, 1455, 255);
            l.box.Move(1800, l.top, 3135, 315);
        }
    };
    // A caption and the label that shows its value, on one row.
    const auto placeShown = [](forms::Label &caption, forms::Label &value, int top) {
        caption.Move(240, top, 1455, 255);
        value.Move(1800, top, 3135, 255);
    };
    // Both tabs end with the same strip: Property Release, Save, Cancel.
    const auto placeStrip = [](forms::Control &property, forms::Control &ok, forms::Control &cancel) {
        property.Move(240, 270, 1935, 420);
        SideBySide({&ok, &cancel}, {3240, 270, 1575, 420}, 1680);
    };
    fraLunch.Move(120, 480, 6735, 3375);
    place({{lblEmpID, cboEmpID, 240},
           {lblEmpName, txtEmpName, 660},
           {lblTimeOut, txtTimeOut, 1080},
           {lblTimeIn, txtTimeIn, 1500},
           {lblKeyedBy, txtKeyedBy, 1920}});
    // Must come after place, which gives each box in its list the width 3135.
    txtEmpName.SetWidth(4695);
    placeShown(lblDateDisp, lblDate, 2380);
    placeShown(lblLatePenalty, lblLatePenalty2, 2800);
    fraLunchSub.Move(120, 3960, 6735, 855);
    placeStrip(cmdProperty, cmdOK, CmdCancel);

    // Same position as fraLunch, which does not clash because the two frames sit on different
    // pages of the tab strip.
    fraExitPermit.Move(120, 480, 6735, 3375);
    place({{lblEmpID_Exit, cboEmpID_Exit, 180},
           {lblEmpName_Exit, txtEmpName_Exit, 560},
           {lblTimeOut_Exit, txtTimeOut_Exit, 940},
           {lblTimeIn_Exit, txtTimeIn_Exit, 1320},
           {lblPurpose_Exit, txtPurpose_Exit, 1700},
           {lblApprove_Exit, txtApprove_Exit, 2080},
           {lblKeyedBy_Exit, txtKeyedBy_Exit, 2460}});
    for (forms::TextBox *wide : {&txtEmpName_Exit, &txtPurpose_Exit, &txtApprove_Exit})
        wide->SetWidth(4695);
    placeShown(lblDateDisp_Exit, lblDate_Exit, 2900);
    Frame3.Move(120, 3960, 6735, 855);
    placeStrip(cmdProperty_Exit, cmdOK_Exit, cmdCancel_Exit);

    // "Late:" shows only with a late break.
    lblLatePenalty.SetVisible(false);
    lblLatePenalty2.SetVisible(false);
    // The time boxes are locked, so the text a Save parses comes from the clock or a stored row
    // and not from typing. Purpose and Approve By are left out because the user fills them in.
    for (forms::TextBox *box : {&txtEmpName, &txtTimeOut, &txtTimeIn, &txtKeyedBy, &txtEmpName_Exit, &txtTimeOut_Exit,
                                &txtTimeIn_Exit, &txtKeyedBy_Exit})
        box->SetLocked(true);
    txtEmpName.SetMaxLength(40);
    txtEmpName_Exit.SetMaxLength(40);
    txtPurpose_Exit.SetMaxLength(50);
    txtApprove_Exit.SetMaxLength(40);

    SetTabOrder({&cboEmpID, &txtEmpName, &txtTimeOut, &txtTimeIn, &txtKeyedBy, &cmdProperty, &cmdOK, &CmdCancel,
                 &cboEmpID_Exit, &txtEmpName_Exit, &txtTimeOut_Exit, &txtTimeIn_Exit, &txtPurpose_Exit,
                 &txtApprove_Exit, &txtKeyedBy_Exit, &cmdProperty_Exit, &cmdOK_Exit, &cmdCancel_Exit});
}

// A tab's clock stands still from the press of Save to its end, so that a
// question open meanwhile shows the time that is booked. It runs again
// afterwards unless the Save left the focus in the number box, where the
// clock stands still anyway.
class FrmBreakTimeRegistration::HeldClock {
public:
    // Keeps references to the timer and the number box, so it must not outlive the form. Bind it
    // to a named local: a temporary would release the clock at the end of its own statement.
    HeldClock(forms::Timer &clock, forms::ComboBox &box, std::function<void()> tick)
        : clock_(clock), box_(box), tick_(std::move(tick))
    {
        clock_.SetEnabled(false);
    }
    // A copy would start the clock again from a second destructor. With copying deleted there is
    // no move either, so PrepareSave has to build its result directly in the caller's variable.
    HeldClock(const HeldClock &) = delete;
    HeldClock &operator=(const HeldClock &) = delete;
    // Runs on every way out of a Save, early returns included. If a look-up has already started
    // the clock, it does nothing; otherwise it ticks at once, so the box does not show the held
    // time until the next interval.
    ~HeldClock()
    {
        if (!clock_.Enabled() && !box_.HasFocus()) {
            clock_.SetEnabled(true);
            tick_();
        }
    }

private:
    forms::Timer &clock_;
    forms::ComboBox &box_;
    std::function<void()> tick_;
};

// Member pointers let both tabs share these steps, and their order matters. The look-up comes
// first because it sets the flags that the due function reads, and it also starts the clock, so
// the hold has to come last. lookedUp refers to the field that the look-up overwrites, so it can't
// serve as the old number afterwards.
FrmBreakTimeRegistration::HeldClock FrmBreakTimeRegistration::PrepareSave(
    const QString &number, const QString &lookedUp, void (FrmBreakTimeRegistration::*lookup)(),
    forms::TextBox *(FrmBreakTimeRegistration::*due)(), void (FrmBreakTimeRegistration::*tick)(), forms::Timer &clock,
    forms::ComboBox &box)
{
    // The Save goes on with what the look-up shows, and books the moment
    // the box of the step due then shows.
    if (number != lookedUp)
        (this->*lookup)();
    // DueBox returns null for a complete break, and then no box is stamped.
    if (forms::TextBox *shown = (this->*due)())
        ShowSaveMoment(*shown, ClockText);
    // tick is captured by value because the stored function runs after this call has returned.
    return HeldClock(clock, box, [this, tick] { (this->*tick)(); });
}

void FrmBreakTimeRegistration::SaveOnEnter(forms::TextBox &box, forms::CommandButton &save,
                                           void (FrmBreakTimeRegistration::*handler)())
{
    // save is a reference parameter, so the capture refers to the button itself; the button must
    // live as long as the box that holds this handler.
    box.KeyPress = [this, &save, handler](int &key) {
        if (key == 13 && save.Enabled())
            (this->*handler)();
    };
}

// The Exit Permit tab is filled later, when SSTab1_Click finds it selected.
void FrmBreakTimeRegistration::Form_Load() { LoadLunchTab(); }

void FrmBreakTimeRegistration::Form_Unload(int &)
{
    tmrTimer.SetEnabled(false);
    tmrTimer_Exit.SetEnabled(false);
}

// Brings the tab back to empty with no number looked up. Save stays off until a look-up or tick
// enables it.
void FrmBreakTimeRegistration::LoadLunchTab()
{
    Trapped([&] {
        cmdProperty.SetEnabled(false);
        tmrTimer.SetEnabled(false);
        tmrTimer_Exit.SetEnabled(false);
        cboEmpID.Clear();
        for (forms::TextBox *box : {&txtEmpName, &txtTimeOut, &txtTimeIn, &txtKeyedBy})
            box->SetText(QString());
        lblLatePenalty2.SetCaption(QString());
        // Forgetting the number makes PrepareSave look it up even if the user types the same one
        // again.
        lookedUp_.clear();
        lblDate.SetCaption(DateLabel(core::Today()));
        txtKeyedBy.SetText(CurrentSession().CurrentUserId);
        cmdOK.SetEnabled(false);
        for (const QString &number : records::EmployeeNumbers(DbConnection()))
            cboEmpID.AddItem(number);
        // When SSTab1_Click leads here the tab is already current, and the test avoids selecting
        // it again.
        if (SSTab1.Tab() != 0)
            SSTab1.SetTab(0);
    });
}

// Counterpart of LoadLunchTab. It stops both timers, so the Lunch clock does not run on behind
// this tab.
void FrmBreakTimeRegistration::InitExitTab()
{
    Trapped([&] {
        cmdProperty_Exit.SetEnabled(false);
        tmrTimer.SetEnabled(false);
        tmrTimer_Exit.SetEnabled(false);
        cboEmpID_Exit.Clear();
        for (forms::TextBox *box : {&txtEmpName_Exit, &txtTimeOut_Exit, &txtTimeIn_Exit, &txtKeyedBy_Exit,
                                    &txtPurpose_Exit, &txtApprove_Exit})
            box->SetText(QString());
        lookedUpExit_.clear();
        ExitRecordId = 0;
        lblDate_Exit.SetCaption(DateLabel(core::Today()));
        txtKeyedBy_Exit.SetText(CurrentSession().CurrentUserId);
        cmdOK_Exit.SetEnabled(false);
        for (const QString &number : records::EmployeeNumbers(DbConnection()))
            cboEmpID_Exit.AddItem(number);
    });
}

// Entering a tab resets it, so a number or purpose left there unsaved is gone when the user comes
// back.
void FrmBreakTimeRegistration::SSTab1_Click()
{
    if (SSTab1.Tab() == 1)
        InitExitTab();
    else
        LoadLunchTab();
}

// Rebuilds the tab from the day's first break row. The flags are cleared first, so without a row
// Time Out is due.
void FrmBreakTimeRegistration::LookupBreak()
{
    Trapped([&] {
        TimeOutRecorded = false;
        TimeInRecorded = false;
        const QString number = core::Trim(cboEmpID.Text());
        const QDate day = core::Today();
        lblDate.SetCaption(DateLabel(day));
        lookedUp_ = number;
        if (const std::optional<core::Value> name = records::EmployeeName(DbConnection(), number))
            txtEmpName.SetText(name->ToString());
        const std::optional<records::TrackingRow> row = records::FirstBreak(DbConnection(), number, day);
        lblLatePenalty.SetVisible(false);
        lblLatePenalty2.SetVisible(false);
        if (!row) {
            txtTimeIn.SetText(QString());
            txtTimeOut.SetText(QString());
            cmdOK.SetEnabled(true);
        } else {
            // The null columns decide the step: a row with Time Out 12:00 and a null Time In gives
            // true for out and false for in, so Time In gets the clock.
            TimeInRecorded = !row->timeIn.IsNull();
            TimeOutRecorded = !row->timeOut.IsNull();
            txtTimeIn.SetText(QString());
            if (TimeInRecorded)
                ShowStored(txtTimeIn, row->timeIn);
            if (TimeOutRecorded)
                ShowStored(txtTimeOut, row->timeOut);
            // Stays off for a complete break, because Tick finds no due box and so does not enable
            // it again.
            cmdOK.SetEnabled(!(TimeInRecorded && TimeOutRecorded));
            // Null and empty text both count as not late, and the labels hidden above stay hidden.
            if (!row->timeLate.IsNull() && !row->timeLate.ToString().isEmpty()) {
                lblLatePenalty.SetVisible(true);
                lblLatePenalty2.SetVisible(true);
                lblLatePenalty2.SetCaption(row->timeLate.ToString());
            }
            // Has to follow ShowStored, because the Change handler of Time In enables this button
            // when the box gets text.
            if (TimeInRecorded)
                cmdProperty.SetEnabled(false);
        }
        // The direct Tick fills the due box at once instead of leaving it blank for the first
        // interval.
        tmrTimer.SetEnabled(true);
        Tick();
    });
}

forms::TextBox *FrmBreakTimeRegistration::DueBox()
{
    // Time Out is tested first, so Time In can't become due before a time-out is recorded.
    if (!TimeOutRecorded)
        return &txtTimeOut;
    if (!TimeInRecorded)
        return &txtTimeIn;
    return nullptr;
}

// With a complete break this changes nothing, and the stored times and the disabled Save stay as
// the look-up left them.
void FrmBreakTimeRegistration::Tick()
{
    if (forms::TextBox *box = DueBox()) {
        ShowClock(*box);
        cmdOK.SetEnabled(true);
    }
}

// Books the step that the fresh row calls for: no row means insert a time-out, a row without Time
// In means complete it.
void FrmBreakTimeRegistration::cmdOK_Click()
{
    Trapped([&] {
        const QString number = core::Trim(cboEmpID.Text());
        // held is not used by name, but it must live to the end of the lambda to keep the clock
        // still while a question is open.
        const HeldClock held = PrepareSave(number, lookedUp_, &FrmBreakTimeRegistration::LookupBreak,
                                           &FrmBreakTimeRegistration::DueBox, &FrmBreakTimeRegistration::Tick, tmrTimer,
                                           cboEmpID);
        if (!records::EmployeeExists(DbConnection(), number)) {
            return Refuse(QStringLiteral("Employee Number Not Found!"), cboEmpID);
        }
        const QDate day = core::Today();
        // Read again even if PrepareSave has just looked the number up, because the row and not
        // the flags chooses between insert and complete below.
        const std::optional<records::TrackingRow> row = records::FirstBreak(DbConnection(), number, day);
        // The break changed since it was shown (another desk, midnight): show it as it is.
        if (row.has_value() != TimeOutRecorded || (row && !row->timeIn.IsNull()))
            return LookupBreak();
        if (!Ask(row ? QStringLiteral("Save Time In?") : QStringLiteral("Save Time Out?")))
            return;
        if (number.isEmpty()) {
            Warn(QStringLiteral("Please select an Employee ID."));
            return;
        }
        if (txtTimeIn.Text().isEmpty() && txtTimeOut.Text().isEmpty()) {
            Warn(QStringLiteral("Time Out information not available to be save."));
            return;
        }
        const QString keyedBy = CurrentSession().CurrentUserId;
        if (!row) {
            // Books the text in the box rather than a new reading of the clock, so time spent on
            // the question is not added.
            records::InsertTimeOut(DbConnection(), number, day, ParseClockText(txtTimeOut.Text()), records::BreakCode,
                                   keyedBy);
        } else {
            const QTime in = ParseClockText(txtTimeIn.Text());
            // Measured against the stored Time Out of the row. An empty result means not late and
            // hides the labels.
            const std::optional<Lateness> late = CalcBreakLateness(in, row->timeOut.ToTime(), ReadBreakDuration());
            lblLatePenalty.SetVisible(late.has_value());
            lblLatePenalty2.SetVisible(late.has_value());
            if (late)
                lblLatePenalty2.SetCaption(late->Text());
            // A null lateness is stored for a return in time, which LookupBreak later reads as
            // nothing to show.
            records::CompleteRow(DbConnection(), row->erid, in, keyedBy,
                                 late ? core::Value(late->Text()) : core::Value());
        }
        // Moves the tab to its next step: after a time-out the Time In clock runs, after a return
        // both times are stored and Save is off. It also starts the timer, so held has nothing
        // left to do.
        LookupBreak();
    });
}

// Works from the latest permit of the day, so a closed permit does not block a further one, unlike
// the single break on the Lunch tab.
void FrmBreakTimeRegistration::LookupExitPermit()
{
    Trapped([&] {
        ExitTimeOutRecorded = false;
        txtPurpose_Exit.SetText(QString());
        txtApprove_Exit.SetText(QString());
        const QString number = core::Trim(cboEmpID_Exit.Text());
        const QDate day = core::Today();
        lblDate_Exit.SetCaption(DateLabel(day));
        lookedUpExit_ = number;
        if (const std::optional<core::Value> name = records::EmployeeName(DbConnection(), number))
            txtEmpName_Exit.SetText(name->ToString());
        const std::optional<records::TrackingRow> permit = records::LatestRow(DbConnection(), number, day,
                                                                              records::ExitPermitCode);
        ExitRecordId = permit ? permit->erid : 0;
        txtTimeIn_Exit.SetText(QString());
        txtTimeOut_Exit.SetText(QString());
        cmdOK_Exit.SetEnabled(true);
        // Only an open permit is shown. With out 10:00 and no return, 10:00 appears and Time In is
        // due; with a return at 10:30 both boxes are blank and Time Out is due for a new permit.
        if (permit && permit->timeIn.IsNull()) {
            ExitTimeOutRecorded = true;
            ShowStored(txtTimeOut_Exit, permit->timeOut);
            txtPurpose_Exit.SetText(permit->purpose.ToString());
            txtApprove_Exit.SetText(permit->approveBy.ToString());
        }
        tmrTimer_Exit.SetEnabled(true);
        TickExit();
    });
}

forms::TextBox *FrmBreakTimeRegistration::DueBoxExit()
{
    // Never null, as there is no finished state on this tab; TickExit relies on that when it
    // dereferences the result.
    return ExitTimeOutRecorded ? &txtTimeIn_Exit : &txtTimeOut_Exit;
}

void FrmBreakTimeRegistration::TickExit()
{
    ShowClock(*DueBoxExit());
    cmdOK_Exit.SetEnabled(true);
}

// Same course as cmdOK_Click, but the purpose and approver go along with the times, and a time-out
// is booked without a question.
void FrmBreakTimeRegistration::cmdOK_Exit_Click()
{
    Trapped([&] {
        const QString number = core::Trim(cboEmpID_Exit.Text());
        // The look-up empties Purpose and Approve By, or shows an open
        // permit's: what the user typed there is what this Save books.
        const QString purpose = txtPurpose_Exit.Text();
        const QString approver = txtApprove_Exit.Text();
        const HeldClock held = PrepareSave(number, lookedUpExit_, &FrmBreakTimeRegistration::LookupExitPermit,
                                           &FrmBreakTimeRegistration::DueBoxExit, &FrmBreakTimeRegistration::TickExit,
                                           tmrTimer_Exit, cboEmpID_Exit);
        // Typed text wins over the open permit's, and an empty box lets the permit's stand: "Bank"
        // typed over a stored "Clinic" books "Bank".
        if (!purpose.isEmpty())
            txtPurpose_Exit.SetText(purpose);
        if (!approver.isEmpty())
            txtApprove_Exit.SetText(approver);
        if (number.isEmpty()) {
            Inform(QStringLiteral("Please select an Employee ID."), QString());
            return;
        }
        if (txtTimeIn_Exit.Text().isEmpty() && txtTimeOut_Exit.Text().isEmpty()) {
            Warn(QStringLiteral("Time Out information not available to be save."));
            return;
        }
        if (!records::EmployeeExists(DbConnection(), number)) {
            return Refuse(QStringLiteral("Employee Number Not Found!"), cboEmpID_Exit);
        }
        const QDate day = core::Today();
        // Looked up again for the number in the box: the permit shown may
        // have been closed or opened elsewhere since.
        const std::optional<records::TrackingRow> permit = records::LatestRow(DbConnection(), number, day,
                                                                              records::ExitPermitCode);
        // No permit and a closed permit both count as not open, and both lead to a new row.
        const bool open = permit && permit->timeIn.IsNull();
        // A mismatch in either direction means the clock ran in the wrong box, so nothing is
        // booked and the present state is shown.
        if (open != ExitTimeOutRecorded)
            return LookupExitPermit();
        const QString keyedBy = txtKeyedBy_Exit.Text();
        if (!open) {
            records::InsertTimeOut(DbConnection(), number, day, ParseClockText(txtTimeOut_Exit.Text()),
                                   records::ExitPermitCode, keyedBy, txtPurpose_Exit.Text(), txtApprove_Exit.Text());
        } else {
            // A return is asked for, as on the Lunch tab: a second click on
            // Save just after the time-out must not record one.
            if (!Ask(QStringLiteral("Save Time In?")))
                return;
            // Purpose and approver are passed again with the return, so changes made while the
            // permit was open go with it.
            records::CompleteExitPermit(DbConnection(), permit->erid, ParseClockText(txtTimeIn_Exit.Text()), keyedBy,
                                        txtPurpose_Exit.Text(), txtApprove_Exit.Text());
            Inform(QStringLiteral("Record is saving successfully."));
        }
        // Ready for the next scan, and an Enter that follows the save looks
        // up instead of saving again; the focus first, as it stops the clock
        // that the look-up starts again.
        cboEmpID_Exit.SetFocus();
        LookupExitPermit();
    });
}

// Shared by both tabs. If MakeWindow gives no window, nothing opens; otherwise the number is set
// before the window is shown, and the unique_ptr keeps the window alive until ShowModal returns.
void FrmBreakTimeRegistration::OpenPropertyRelease(const QString &number)
{
    Trapped([&] {
        if (std::unique_ptr<forms::Window> window = MakeWindow(QStringLiteral("frmPropertyReleaseOut"))) {
            Face<PropertyReleaseEmployeeFace>(*window).SetEmployeeNumber(number);
            forms::ShowModal(*window, this);
        }
    });
}

} // namespace desk
