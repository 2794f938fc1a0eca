#include "desk/employees/frm_break_time_setting.h"

#include "desk/common/break_settings.h"

#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"
#include "desk/common/settings_file.h"
#include "desk/common/window_layout.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/msgbox.h"

#include <cmath>

namespace desk {

namespace {

const QString Title = QStringLiteral("Break Time Registration");
const QString ClockSection = QStringLiteral("ClockSetting");
constexpr int LastHour = 12;
constexpr int LastMinuteEntry = 12; // "60"

} // namespace

frmBreakTimeSetting::frmBreakTimeSetting() : forms::Window(QStringLiteral("frmBreakTimeSetting"))
{
    SetCaption(QStringLiteral("Employee Time Tracking Setting"));
    SetClientSize(6900, 4980);
    fraEntry.Move(120, 60, 6660, 735);
    SideBySide({&optManual, &optTimeClock}, {240, 300, 2535, 315}, 3120);
    fraDuration.Move(120, 900, 6660, 855);
    // Hours, then minutes: each list with its unit to its right.
    struct Amount {
        forms::Control &list;
        forms::Control &unit;
    };
    int left = 240;
    for (const Amount &amount : {Amount{cboDurationHr, lblDurationHr}, Amount{cboDurationMin, lblDurationMin}}) {
        amount.list.Move(left, 360, 1095, 315);
        amount.unit.Move(left + 1200, 400, 855, 255);
        left += 2280;
    }
    fraTimeClockSetting.Move(120, 1860, 6660, 2355);
    // Each file of the time clock: its caption, the path box under it and
    // the picker's button beside the box.
    struct PathRow {
        forms::Control &caption;
        forms::Control &box;
        forms::Control &pick;
    };
    int top = 300;
    for (const PathRow &row :
         {PathRow{lblCommFileLoc, txtCommFileLoc, cmdCommFileLoc},
          PathRow{Label1, txtAttnFileFormat, cmdAttnFileFormat}, PathRow{Label2, txtAttnTrans, cmdAttnTrans}}) {
        row.caption.Move(240, top, 3015, 255);
        row.box.Move(240, top + 270, 5175, 315);
        row.pick.Move(5520, top + 260, 975, 340);
        top += 720;
    }
    SideBySide({&CmdOK, &CmdCancel}, {4440, 4380, 1095, 400}, 1200);

    optManual.Click = [this] { fraTimeClockSetting.SetEnabled(false); };
    optTimeClock.Click = [this] { fraTimeClockSetting.SetEnabled(true); };
    cmdCommFileLoc.Click = [this] { ChoosePath(txtCommFileLoc); };
    cmdAttnFileFormat.Click = [this] { ChoosePath(txtAttnFileFormat); };
    cmdAttnTrans.Click = [this] { ChoosePath(txtAttnTrans); };
    // A long path can be read in full from the box's tip.
    for (forms::TextBox *box : {&txtCommFileLoc, &txtAttnFileFormat, &txtAttnTrans})
        box->Change = [box] { box->widget()->setToolTip(core::Trim(box->Text())); };
    CmdOK.Click = [this] { CmdOK_Click(); };
    CmdCancel.Click = [this] { Unload(); };
}

void frmBreakTimeSetting::Form_Load()
{
    cboDurationHr.Clear();
    cboDurationMin.Clear();
    for (int hour = 0; hour <= LastHour; ++hour)
        cboDurationHr.AddItem(QString::number(hour));
    for (int entry = 0; entry <= LastMinuteEntry; ++entry)
        cboDurationMin.AddItem(QStringLiteral("%1").arg(entry * 5, 2, 10, QLatin1Char('0')));
    Trapped([&] {
        const BreakDuration duration = ReadBreakDuration();
        // A stored minute that is no multiple of 5 shows as the nearest entry,
        // halves going to the even one.
        const int minuteEntry = int(std::nearbyint(duration.minutes / 5.0));
        SelectStored(cboDurationHr, duration.hours, QStringLiteral("DurationHour"), duration.hours);
        SelectStored(cboDurationMin, minuteEntry, QStringLiteral("DurationMin"), duration.minutes);
        txtCommFileLoc.SetText(GetLocation(0));
        txtAttnFileFormat.SetText(GetLocation(1));
        txtAttnTrans.SetText(GetLocation(2));
        (GetEntryTypeMethod() == QLatin1String("Yes") ? optManual : optTimeClock).SetValue(true);
    });
}

void frmBreakTimeSetting::SelectStored(forms::ComboBox &list, int entry, const QString &key, int stored)
{
    // A stored length the list does not offer is said, and the list left
    // without a choice, rather than shown as another length than the one
    // the lateness is reckoned by; the rest of the load goes on, so that a
    // save cannot write empty paths over the stored ones.
    OnError([&] { list.SetListIndex(entry); },
            [&](const core::RuntimeError &e) {
                forms::ShowError(
                    e.Number(),
                    QStringLiteral("%1 (%2 is %3 in the settings file)").arg(e.Description(), key).arg(stored));
            });
}

void frmBreakTimeSetting::ChoosePath(forms::TextBox &box)
{
    const QString chosen = forms::ShowOpen(forms::FileDialogRequest{});
    if (!chosen.isEmpty())
        box.SetText(chosen);
}

void frmBreakTimeSetting::CmdOK_Click()
{
    Trapped([&] {
        if (cboDurationHr.Text().isEmpty())
            return Inform(QStringLiteral("Duration (by Hour) setting is not available to be save."), Title);
        if (cboDurationMin.Text().isEmpty())
            return Inform(QStringLiteral("Duration (by Min) setting is not available to be save."), Title);
        const bool clock = optTimeClock.Value();
        if (clock) {
            if (txtCommFileLoc.Text().isEmpty())
                return Inform(QStringLiteral("Comm file location is not available to be save."), Title);
            if (txtAttnFileFormat.Text().isEmpty())
                return Inform(QStringLiteral("Attendance file format is not available to be save."), Title);
            if (txtAttnTrans.Text().isEmpty())
                return Inform(QStringLiteral("Attendance file is not available to be save."), Title);
        }
        const QString duration = QStringLiteral("BreakTimeDuration");
        QList<IniEntry> entries{
            {duration, QStringLiteral("DurationHour"), QString::number(cboDurationHr.Text().toInt())},
            {duration, QStringLiteral("DurationMin"), cboDurationMin.Text()},
            {QStringLiteral("BreakTimeEntryTypeSetting"), QStringLiteral("Manual"),
             clock ? QStringLiteral("No") : QStringLiteral("Yes")},
        };
        if (clock)
            entries += {{ClockSection, QStringLiteral("CommLocation"), txtCommFileLoc.Text()},
                        {ClockSection, QStringLiteral("FileLocation"), txtAttnFileFormat.Text()},
                        {ClockSection, QStringLiteral("TransLogLocation"), txtAttnTrans.Text()}};
        // All the settings or none, so that the lateness and the import never
        // go by half of a change.
        if (const IniWrite written = WriteIniValues(entries); !written)
            return Warn(QStringLiteral("The settings could not be saved: ") + written.refusal);
        Unload();
    });
}

} // namespace desk
