#pragma once

// The about box: the program, its version and the company it is licensed to.

#include "forms/buttons.h"
#include "forms/frame.h"
#include "forms/label.h"
#include "forms/window.h"

namespace desk {

class FrmAbout : public forms::Window {
public:
    FrmAbout();

    forms::Frame fraMain{*this, QStringLiteral("fraMain")};
    forms::Label lblTitle{fraMain, QStringLiteral("lblTitle"), QStringLiteral("Application Title: Calvane Professional Ver X.X ")};
    forms::Label Label1{fraMain, QStringLiteral("Label1"), QStringLiteral("This product is licensed to:")};
    forms::Label lblCompanyName{fraMain, QStringLiteral("lblCompanyName")};
    forms::Frame fraWarning{fraMain, QStringLiteral("fraWarning")};
    forms::Label lblWarning{fraWarning, QStringLiteral("lblWarning")};
    forms::CommandButton cmdOK{fraMain, QStringLiteral("cmdOK"), QStringLiteral("OK")};

protected:
    void Form_Load() override;
};

} // namespace desk
