#include "gate/gate_report_windows.h"

#include "gate/frm_vehicle_type.h"
#include "gate/gate_report_goods.h"
#include "gate/gate_report_vehicles.h"

#include "common/window_catalog.h"

namespace desk {

void RegisterGateReportWindows()
{
    RegisterWindow<gate::frmVehicleType>(QStringLiteral("frmVehicleType"));
    RegisterWindow<gate::frmReportItemDeclaration>(QStringLiteral("frmReportItemDeclaration"));
    RegisterWindow<gate::frmReportPropertyRelease>(QStringLiteral("frmReportPropertyRelease"));
    RegisterWindow<gate::frmReportVehicleRegistration>(QStringLiteral("frmReportVehicleRegistration"));
}

} // namespace desk
