/*
 * Ties string names to window classes in the catalog, so that code holding just a name can open a
 * window. The startup test calls it before it clicks menu buttons that open windows.
 */
#include "desk/shell/shell_windows.h"

#include "desk/common/window_catalog.h"
#include "desk/shell/frm_about.h"
#include "desk/shell/frm_device_setup.h"
#include "desk/shell/frm_images_setting.h"
#include "desk/shell/frm_mail_server.h"
#include "desk/shell/frm_password.h"
#include "desk/shell/frm_show_ic_pic.h"

namespace desk {

void RegisterShellWindows()
{
    RegisterWindow<FrmAbout>(QStringLiteral("frmAbout"));
    RegisterWindow<frmDeviceSetup>(QStringLiteral("frmDeviceSetup"));
    RegisterWindow<FrmImagesSetting>(QStringLiteral("FrmImagesSetting"));
    RegisterWindow<FrmMailServer>(QStringLiteral("FrmMailServer"));
    RegisterWindow<FrmPassword>(QStringLiteral("FrmPassword"));
    RegisterWindow<frmShowICPic>(QStringLiteral("frmShowICPic"));
}

} // namespace desk
