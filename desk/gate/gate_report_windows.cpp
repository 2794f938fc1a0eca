#include "desk/gate/gate_report_windows.h"

#include "desk/gate/gate_report_goods.h"
#include "desk/gate/gate_report_vehicles.h"
#include "desk/gate/vehicles/frm_vehicle_type.h"

#include "desk/common/window_catalog.h"

namespace desk {

// The gate's report windows by the name the main menu opens them by: the goods
// reports (item declarations, property releases) in gate_report_goods.*, the
// vehicle report in gate_report_vehicles.*, the designs they print in
// gate_report_designs.*, their queries in gate_report_data.*.
void RegisterGateReportWindows()
{
    RegisterWindow<gate::frmVehicleType>(QStringLiteral("frmVehicleType"));
    RegisterWindow<gate::frmReportItemDeclaration>(QStringLiteral("frmReportItemDeclaration"));
    RegisterWindow<gate::frmReportPropertyRelease>(QStringLiteral("frmReportPropertyRelease"));
    RegisterWindow<gate::frmReportVehicleRegistration>(QStringLiteral("frmReportVehicleRegistration"));
}

} // namespace desk
