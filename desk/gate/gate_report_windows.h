#pragma once

namespace desk {

// Puts the vehicle type window and the gate's report windows in the window
// catalog under the names the main menu opens them by: frmVehicleType,
// frmReportItemDeclaration, frmReportPropertyRelease and
// frmReportVehicleRegistration.
void RegisterGateReportWindows();

} // namespace desk
