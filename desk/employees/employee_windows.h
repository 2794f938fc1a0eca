#pragma once

namespace desk {

// Registers the employee tracking windows in the window catalog under the
// names the main menu opens them by: "FrmEmployeeProfile",
// "FrmBreakTimeRegistration", "FrmBreakTimeRegistrationAuto",
// "frmBreakTimeSetting" and "FrmBreakTimeRegReport".
void RegisterEmployeeWindows();

} // namespace desk
