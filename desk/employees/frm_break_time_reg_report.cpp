/*
 * Lets the user pick the days and an optional range of values, then shows the report in a preview.
 * A range applies when the check box is ticked, Range is chosen and a field is selected; the click
 * handlers keep the controls in step with these, and CmdOK_Click reads all three again.
 * Appcombo_Click fills both value lists from the database, and CmdOK_Click relies on their common
 * order to compare the two ends.
 */
#include "desk/employees/frm_break_time_reg_report.h"

#include "desk/employees/break_time_report.h"
#include "desk/records/tracking_records.h"

#include "desk/base/session.h"
#include "desk/common/field_rows.h"
#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"

#include "platform/core/clock.h"
#include "platform/core/runtime_error.h"
#include "platform/db/recordset.h"
#include "platform/forms/msgbox.h"
#include "platform/report/preview.h"
#include "platform/report/recordset_source.h"

namespace desk {

namespace {

// The position in this list is cast to records::ReportField, so the order here must be the order
// of that enum.
const QStringList Fields = {QStringLiteral("Employee Number"), QStringLiteral("Name"), QStringLiteral("Tracking Type")};

} // namespace

FrmBreakTimeRegReport::FrmBreakTimeRegReport() : forms::Window(QStringLiteral("FrmBreakTimeRegReport"))
{
    SetCaption(QStringLiteral("Employee Registration Report"));
    SetClientSize(5640, 4560);
    fraEmpReg.Move(120, 60, 5400, 3735);
    StackRows({{lblRegfrom, DTPFrom, 1935}, {lblRegto, DTPTo, 1935}}, 240, 1335, 1680, 240, 420, 60);
    chkAddPmter.Move(240, 1140, 2655, 255);
    fraAddPmeter.Move(240, 1440, 4935, 2175);
    lblOption.Move(120, 300, 1095, 255);
    Appcombo.Move(1320, 240, 2535, 315);
    optAll.Move(1320, 720, 975, 255);
    optRange.Move(2400, 720, 1095, 255);
    lblAppfrom.Move(120, 1200, 1095, 255);
    ComboAppFrom.Move(1320, 1140, 3375, 315);
    lblAppto.Move(120, 1620, 1095, 255);
    ComboAppTo.Move(1320, 1560, 3375, 315);
    CmdOK.Move(3120, 3960, 1095, 420);
    CmdCancel.Move(4320, 3960, 1095, 420);

    optAll.SetValue(true); // before its handler: no field is chosen yet
    chkAddPmter.Click = [this] { chkAddPmter_Click(); };
    Appcombo.Click = [this] { Appcombo_Click(); };
    optAll.Click = [this] { Option_Click(false); };
    optRange.Click = [this] { Option_Click(true); };
    CmdOK.Click = [this] { CmdOK_Click(); };
    CmdCancel.Click = [this] { Unload(); };
    // Enter runs the report, Escape closes the window, wherever the focus.
    SetDefaultButton(&CmdOK);
    SetCancelButton(&CmdCancel);
}

void FrmBreakTimeRegReport::Form_Load()
{
    for (const QString &field : Fields)
        Appcombo.AddItem(field);
    ShowRange(false);
    // Called directly because no click has happened yet: it disables the range controls to match
    // the unticked box.
    chkAddPmter_Click();
    DTPTo.SetValue(core::Today());
    DTPFrom.SetValue(core::Today());
}

// Visibility follows the All and Range buttons, while chkAddPmter_Click sets whether the same
// controls are enabled. The two are kept apart, so unticking the box greys the lists without
// hiding them.
void FrmBreakTimeRegReport::ShowRange(bool shown)
{
    for (forms::Control *c :
         std::initializer_list<forms::Control *>{&ComboAppFrom, &ComboAppTo, &lblAppfrom, &lblAppto})
        c->SetVisible(shown);
}

void FrmBreakTimeRegReport::chkAddPmter_Click()
{
    // Choices made while the box was ticked are kept when it is cleared; CmdOK_Click tests the box
    // itself and so ignores them.
    const bool ticked = chkAddPmter.Value() == 1;
    for (forms::Control *c : std::initializer_list<forms::Control *>{&lblOption, &lblAppfrom, &lblAppto, &optAll,
                                                                     &optRange, &Appcombo, &ComboAppFrom, &ComboAppTo})
        c->SetEnabled(ticked);
}

void FrmBreakTimeRegReport::Appcombo_Click()
{
    Trapped([&] {
        // Emptied before the query, so that values of the former field cannot stay beside the new
        // one. This also drops the chosen ends, and the user has to pick them again.
        ComboAppFrom.Clear();
        ComboAppTo.Clear();
        // Range may have been chosen before any field was; the lists then appear here, once a
        // field is selected.
        ShowRange(!optAll.Value());
        if (Appcombo.ListIndex() < 0)
            return;
        for (const QString &value :
             records::ReportFieldValues(DbConnection(), records::ReportField(Appcombo.ListIndex()))) {
            // Both lists get the same values in the same order, which is what lets CmdOK_Click
            // compare positions.
            ComboAppFrom.AddItem(value);
            ComboAppTo.AddItem(value);
        }
    });
}

void FrmBreakTimeRegReport::Option_Click(bool range)
{
    // The button has already changed when this runs. Without a field the warning leaves it chosen
    // and the lists as they were.
    if (Appcombo.ListIndex() < 0) {
        Warn(QStringLiteral("Please Select your option!"));
        if (Appcombo.CanFocus())
            Appcombo.SetFocus();
        return;
    }
    ShowRange(range);
}

void FrmBreakTimeRegReport::CmdOK_Click()
{
    Trapped([&] {
        // Equal dates pass and print a single day.
        if (DTPFrom.Value() > DTPTo.Value()) {
            return Refuse(QStringLiteral("Invalid Range!"), DTPTo);
        }
        // Stays empty unless all three conditions below hold, and the query then takes every row
        // of the days.
        std::optional<records::ValueRange> range;
        if (chkAddPmter.Value() == 1 && optRange.Value() && Appcombo.ListIndex() >= 0) {
            // From is looked at first, so with both ends missing the focus goes to From.
            for (forms::ComboBox *end : {&ComboAppFrom, &ComboAppTo}) {
                if (end->ListIndex() < 0) {
                    return Refuse(QStringLiteral("Please Select Value!"), *end);
                }
            }
            // The lists hold the values in the database's order, the order its
            // range compares by.
            if (ComboAppTo.ListIndex() < ComboAppFrom.ListIndex()) {
                return Refuse(QStringLiteral("Invalid Range!"), ComboAppTo);
            }
            range = records::ValueRange{records::ReportField(Appcombo.ListIndex()), ComboAppFrom.Text(),
                                        ComboAppTo.Text()};
        }
        // The preview opens at once and reads the rows apart, so that Close
        // while they are read cancels the query.
        const QDate from = DTPFrom.Value();
        const QDate to = DTPTo.Value();
        // The design points to the source, the source to the rows, and the callback refers to
        // these locals, so none of them may be used once this handler returns. They are declared
        // in that order so that each is destroyed before the one it depends on.
        db::Recordset rows;
        rows.SetSpooled(true);
        report::RecordsetSource source(rows);
        report::Design design = BreakTimeDate();
        design.SetDataSource(&source);
        report::ShowPreview(
            design, DbConnection(),
            [&](db::Connection &connection) { records::OpenBreakTimeRows(rows, connection, from, to, range); }, this);
    });
}

} // namespace desk
