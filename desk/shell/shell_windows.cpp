#include "shell_windows.h"

#include "common/window_catalog.h"
#include "shell/frm_about.h"
#include "shell/frm_device_setup.h"
#include "shell/frm_images_setting.h"
#include "shell/frm_mail_server.h"
#include "shell/frm_password.h"
#include "shell/frm_show_ic_pic.h"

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
