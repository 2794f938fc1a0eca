#pragma once

namespace desk {

// Puts the gate's windows in the window catalog under the names the main
// menu and the registration desk open them by: frmItemDeclarationIn,
// frmItemDeclarationOut, frmItemDeclaredSearch, frmPropertyReleaseOut,
// frmPropertyReleaseIn, frmPRSearch and FrmVehicleReg.
void RegisterGateWindows();

} // namespace desk
