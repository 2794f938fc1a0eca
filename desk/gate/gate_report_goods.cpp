/*
 * Runs a goods report from its option window. The OK handler takes the two picked days as text,
 * refuses a reversed range and passes the rest to RunReport inside Trapped. RunReport chooses a
 * design by the check box, finds the data environment's command by that design's data member, sets
 * the range on it and executes it from the preview's reading callback. The two concrete windows
 * supply only a GoodsReportSetup, and RangeAccepted serves the vehicle report window as well.
 */
#include "desk/gate/gate_report_goods.h"

#include "desk/gate/gate_report_data.h"
#include "desk/gate/gate_report_designs.h"
#include "desk/gate/handler_guards.h"

#include "desk/base/session.h"
#include "desk/common/field_rows.h"
#include "desk/common/prompts.h"
#include "desk/common/window_layout.h"

#include "platform/core/clock.h"
#include "platform/core/datetime_format.h"
#include "platform/forms/msgbox.h"
#include "platform/report/preview.h"

namespace desk::gate {

bool RangeAccepted(forms::DatePicker &from, forms::DatePicker &to)
{
    // Equal days pass, so 5 Jan to 5 Jan is a range of one day; 6 Jan to 5 Jan is refused.
    if (from.Value() <= to.Value())
        return true;
    return RefuseEntry(QStringLiteral("Invalid Range!"), to);
}

// The base and chkOpenOnly read setup before setup_ moves from it, which holds only while setup_
// is declared after chkOpenOnly. The body must use setup_, as setup has been moved from by then.
GoodsReportWindow::GoodsReportWindow(GoodsReportSetup setup)
    : forms::Window(setup.name), chkOpenOnly(Frame1, setup.checkName, setup.checkCaption), setup_(std::move(setup))
{
    SetCaption(setup_.caption);
    SetClientSize(5415, 2850);
    Frame1.Move(120, 60, 5175, 2670);
    StackRows({{lblRegfrom, DTPFrom, 2295}, {lblRegto, DTPTo, 2295}}, 240, 1200, 1560, 300, 480, 60);
    chkOpenOnly.Move(240, 1320, 4815, 315);
    SideBySide({&cmdOK, &cmdCancel}, {2760, 1980, 1095, 435}, 1200);
    SetTabOrder({&DTPFrom, &DTPTo, &chkOpenOnly, &cmdOK, &cmdCancel});
    cmdOK.Click = [this] { cmdOK_Click(); };
    cmdCancel.Click = [this] { Unload(); };
    // Enter runs the report, Escape closes the window, wherever the focus.
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
}

void GoodsReportWindow::Form_Load()
{
    DTPTo.SetValue(core::Today());
    DTPFrom.SetValue(core::Today());
}

void GoodsReportWindow::cmdOK_Click()
{
    const QString from = core::FormatDayMonthYear(DTPFrom.Value());
    const QString to = core::FormatDayMonthYear(DTPTo.Value());
    if (!RangeAccepted(DTPFrom, DTPTo))
        return;
    Trapped([&] { RunReport(from, to); });
}

void GoodsReportWindow::RunReport(const QString &from, const QString &to)
{
    report::Design design = chkOpenOnly.Value() ? setup_.openOnly() : setup_.all();
    // The design names its own command, so ticking the box changes the query along with the
    // layout.
    ShapedCommand &command = GateDataEnvironment().Commands(design.DataMember());
    command.SetParameter(QStringLiteral("DateFrom"), from);
    command.SetParameter(QStringLiteral("Dateto"), to);
    // The rows go with the preview: the next run reads the database afresh.
    struct Release {
        // The command outlives this call in the data environment, so it is closed on every way
        // out, a throw included.
        ShapedCommand &command;
        ~Release() { command.Close(); }
    } release{command};
    // The preview opens at once and reads the rows apart, so that Close
    // while they are read cancels the query.
    report::ShowPreview(
        design, DbConnection(),
        [&](db::Connection &connection) {
            // Execute comes first: Rows() of a command that is not open raises ObjectClosed.
            command.Execute(connection);
            design.SetDataSource(&command.Rows());
        },
        this);
}

frmReportItemDeclaration::frmReportItemDeclaration()
    : GoodsReportWindow({QStringLiteral("frmReportItemDeclaration"), QStringLiteral("Item Declaration Report"),
                         QStringLiteral("chkItemNotOut"), QStringLiteral("Show Only Item Declared but NOT Taken Out"),
                         ItemDeclarationDesign, ItemNotDeclareOutDesign})
{
}

frmReportPropertyRelease::frmReportPropertyRelease()
    : GoodsReportWindow({QStringLiteral("frmReportPropertyRelease"), QStringLiteral("Property Release Report"),
                         QStringLiteral("chkPropertyNotRtn"),
                         QStringLiteral("Show Only Property Release that is NOT Returned"), PropertryReleaseDesign,
                         PropertryNotReturnDesign})
{
}

} // namespace desk::gate
