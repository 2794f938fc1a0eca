#include "desk/gate/gate_report_windows.h"

#include "desk/gate/frm_vehicle_type.h"
#include "desk/gate/gate_report_goods.h"
#include "desk/gate/gate_report_vehicles.h"

#include "desk/common/window_catalog.h"

namespace desk {

void RegisterGateReportWindows()
{
    RegisterWindow<gate::frmVehicleType>(QStringLiteral("frmVehicleType"));
    RegisterWindow<gate::frmReportItemDeclaration>(QStringLiteral("frmReportItemDeclaration"));
    RegisterWindow<gate::frmReportPropertyRelease>(QStringLiteral("frmReportPropertyRelease"));
    RegisterWindow<gate::frmReportVehicleRegistration>(QStringLiteral("frmReportVehicleRegistration"));
}

} // namespace desk
