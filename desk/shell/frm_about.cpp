#include "frm_about.h"

#include "shell/frm_company.h"

namespace desk {

namespace {
const QString Version = QStringLiteral("Ver 5.0");
}

FrmAbout::FrmAbout() : Window(QStringLiteral("frmAbout"))
{
    SetClientSize(6375, 5400);
    fraMain.Move(120, 0, 6135, 5295);
    lblTitle.Move(120, 1170, 5895, 270);
    Label1.Move(120, 1620, 5895, 270);
    lblCompanyName.Move(240, 2070, 5865, 315);
    fraWarning.Move(120, 2880, 5895, 1695);
    lblWarning.Move(120, 240, 5655, 1335);
    lblWarning.SetCaption(QStringLiteral(
        "Warning: this program is protected by copyright law. Copying or distributing it, "
        "or any part of it, without permission is not allowed."));
    cmdOK.Move(4680, 4680, 1260, 435);
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdOK);
    cmdOK.Click = [this] { Unload(); };
}

void FrmAbout::Form_Load()
{
    lblTitle.SetCaption(QStringLiteral("Application Title: Calvane Professional ") + Version);
    SetCaption(QStringLiteral("About Calvane Professional ") + Version);
    lblCompanyName.SetCaption(GetCompanyName());
}

} // namespace desk
