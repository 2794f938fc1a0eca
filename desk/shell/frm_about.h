/*
 * Declares the about box with its controls as members, each built with its container and name.
 * Members are built in the order they are declared, so a frame has to stand before the controls
 * placed in it: fraMain before nearly everything else, fraWarning before lblWarning.
 */
#pragma once

// The about box: the program, its version and the company it is licensed to.

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/line.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/window.h"

namespace desk {

class FrmAbout : public forms::Window {
public:
    FrmAbout();

    forms::Frame fraMain{*this, QStringLiteral("fraMain")};
    forms::PictureBox picIcon{fraMain, QStringLiteral("picIcon")};
    // The "X.X" text is only a starting caption; Form_Load replaces it with the real version.
    forms::Label lblTitle{fraMain, QStringLiteral("lblTitle"),
                          QStringLiteral("Application Title: Calvane Professional Ver X.X ")};
    forms::Label Label1{fraMain, QStringLiteral("Label1"), QStringLiteral("This product is licensed to:")};
    forms::Label lblCompanyName{fraMain, QStringLiteral("lblCompanyName")};
    forms::Frame fraWarning{fraMain, QStringLiteral("fraWarning")};
    forms::Label lblWarning{fraWarning, QStringLiteral("lblWarning")};
    forms::CommandButton cmdOK{fraMain, QStringLiteral("cmdOK"), QStringLiteral("OK")};
    forms::Line Line1[2]{{fraMain, QStringLiteral("Line1(0)")}, {fraMain, QStringLiteral("Line1(1)")}};

protected:
    void Form_Load() override;
};

} // namespace desk
