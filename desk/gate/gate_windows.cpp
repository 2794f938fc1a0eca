/*
 * Ties each gate window class to the name it is opened by, so that callers need the catalog and
 * not the class.
 */
#include "desk/gate/gate_windows.h"

#include "desk/gate/goods/frm_item_declaration_in.h"
#include "desk/gate/goods/frm_item_declaration_out.h"
#include "desk/gate/goods/frm_item_declared_search.h"
#include "desk/gate/property/frm_pr_search.h"
#include "desk/gate/property/frm_property_release_in.h"
#include "desk/gate/property/frm_property_release_out.h"
#include "desk/gate/vehicles/frm_vehicle_reg.h"

#include "desk/common/window_catalog.h"

namespace desk {

void RegisterGateWindows()
{
    // The compiler cannot check these strings against those who open the windows, so a changed
    // name must be changed there too. FrmVehicleReg alone begins with a capital F.
    RegisterWindow<gate::frmItemDeclarationIn>(QStringLiteral("frmItemDeclarationIn"));
    RegisterWindow<gate::frmItemDeclarationOut>(QStringLiteral("frmItemDeclarationOut"));
    RegisterWindow<gate::frmItemDeclaredSearch>(QStringLiteral("frmItemDeclaredSearch"));
    RegisterWindow<gate::frmPropertyReleaseOut>(QStringLiteral("frmPropertyReleaseOut"));
    RegisterWindow<gate::frmPropertyReleaseIn>(QStringLiteral("frmPropertyReleaseIn"));
    RegisterWindow<gate::frmPRSearch>(QStringLiteral("frmPRSearch"));
    RegisterWindow<gate::FrmVehicleReg>(QStringLiteral("FrmVehicleReg"));
}

} // namespace desk
