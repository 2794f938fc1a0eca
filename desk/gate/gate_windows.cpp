#include "gate_windows.h"

#include "frm_item_declaration_in.h"
#include "frm_item_declaration_out.h"
#include "frm_item_declared_search.h"
#include "frm_pr_search.h"
#include "frm_property_release_in.h"
#include "frm_property_release_out.h"
#include "frm_vehicle_reg.h"

#include "common/window_catalog.h"

namespace desk {

void RegisterGateWindows()
{
    RegisterWindow<gate::frmItemDeclarationIn>(QStringLiteral("frmItemDeclarationIn"));
    RegisterWindow<gate::frmItemDeclarationOut>(QStringLiteral("frmItemDeclarationOut"));
    RegisterWindow<gate::frmItemDeclaredSearch>(QStringLiteral("frmItemDeclaredSearch"));
    RegisterWindow<gate::frmPropertyReleaseOut>(QStringLiteral("frmPropertyReleaseOut"));
    RegisterWindow<gate::frmPropertyReleaseIn>(QStringLiteral("frmPropertyReleaseIn"));
    RegisterWindow<gate::frmPRSearch>(QStringLiteral("frmPRSearch"));
    RegisterWindow<gate::FrmVehicleReg>(QStringLiteral("FrmVehicleReg"));
}

} // namespace desk
