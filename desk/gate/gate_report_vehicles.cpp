/*
 * Previews the vehicles of a day range in the In or the Out design, as the option buttons say.
 * Unlike the goods designs, these two live as long as the program, so cmdOK_Click lends one its
 * rows and field bindings through a Binding. The recordset is still unopened at that point; the
 * preview's callback opens it over the picked days.
 */
#include "desk/gate/gate_report_vehicles.h"

#include "desk/gate/gate_report_designs.h"
#include "desk/gate/gate_report_goods.h"
#include "desk/gate/handler_guards.h"
#include "desk/records/vehicle_records.h"

#include "desk/base/session.h"
#include "desk/common/field_rows.h"
#include "desk/common/window_layout.h"

#include "platform/core/clock.h"
#include "platform/db/recordset.h"
#include "platform/report/preview.h"
#include "platform/report/recordset_source.h"

namespace desk::gate {

namespace {

// Gives the design its rows and binds its fields for one preview, and takes
// the rows back however the preview ends.
class Binding {
public:
    // The design is given the address of rows, so rows must outlive the Binding.
    Binding(report::Design &design, const report::DataSource &rows, bool out) : design_(design)
    {
        design_.SetDataSource(&rows);
        report::Section &details = design_.Sections(QStringLiteral("Details"));
        for (const VehicleField &field : VehicleFields(out))
            details.Controls(field.box).SetDataField(field.column);
    }
    // Only the rows are withdrawn. The column names stay on the design until the next Binding sets
    // them again.
    ~Binding() { design_.SetDataSource(nullptr); }
    // A copy would clear the design's rows a second time, perhaps during a later preview.
    Binding(const Binding &) = delete;
    Binding &operator=(const Binding &) = delete;

private:
    report::Design &design_;
};

} // namespace

report::Design &VehicleRegistrationReport(bool out)
{
    // Both designs are built on the first call, whichever is asked for, and the returned
    // references stay valid from then on.
    static report::Design in = VehicleRegistrationDesign(false);
    static report::Design outDesign = VehicleRegistrationDesign(true);
    return out ? outDesign : in;
}

frmReportVehicleRegistration::frmReportVehicleRegistration()
    : forms::Window(QStringLiteral("frmReportVehicleRegistration"))
{
    SetCaption(QStringLiteral("Vehicle Registration Report"));
    SetClientSize(5415, 3390);
    Frame2.Move(120, 60, 5175, 3210);
    Frame1.Move(240, 180, 4695, 735);
    optIn.Move(600, 330, 1215, 255);
    optOut.Move(2520, 330, 1215, 255);
    StackRows({{lblRegfrom, DTPFrom, 2295}, {lblRegto, DTPTo, 2295}}, 240, 1200, 1560, 1140, 480, 60);
    SideBySide({&cmdOK, &cmdCancel}, {2760, 2520, 1095, 435}, 1200);
    // cmdOK_Click reads optOut alone, so In is simply what runs when Out is not chosen.
    optIn.SetValue(true);
    SetTabOrder({&optIn, &optOut, &DTPFrom, &DTPTo, &cmdOK, &cmdCancel});
    cmdOK.Click = [this] { cmdOK_Click(); };
    cmdCancel.Click = [this] { Unload(); };
    // Enter runs the report, Escape closes the window, wherever the focus.
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
}

void frmReportVehicleRegistration::Form_Load()
{
    DTPTo.SetValue(core::Today());
    DTPFrom.SetValue(core::Today());
}

void frmReportVehicleRegistration::cmdOK_Click()
{
    if (!RangeAccepted(DTPFrom, DTPTo))
        return;
    Trapped([this] {
        const bool out = optOut.Value();
        const QDate from = DTPFrom.Value();
        const QDate to = DTPTo.Value();
        // The preview opens at once and reads the rows apart, so that Close
        // while they are read cancels the query.
        db::Recordset rows;
        rows.SetSpooled(true);
        // Destruction runs in reverse order of declaration: binding takes source off the
        // long-lived design before source and rows are gone.
        const report::RecordsetSource source(rows);
        report::Design &design = VehicleRegistrationReport(out);
        const Binding binding(design, source, out);
        report::ShowPreview(
            design, DbConnection(),
            [&](db::Connection &connection) { records::OpenVehiclesInRange(rows, connection, from, to, out); }, this);
    });
}

} // namespace desk::gate
