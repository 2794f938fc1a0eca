#pragma once

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/lists.h"
#include "platform/forms/window.h"

namespace desk {

// "Smartcard Setting": the card reader settings row (preDeviceSetup) — in
// use or not, its port, and whether the card's photo is shown after a read.
// Save replaces the row in one transaction.
class frmDeviceSetup : public forms::Window {
    Q_OBJECT
public:
    frmDeviceSetup();

    forms::Frame fraActivation{*this, "fraActivation", "Device Activation"};
    forms::OptionButton optDevice[2]{{fraActivation, "optDevice(0)", "On"}, {fraActivation, "optDevice(1)", "Off"}};
    forms::Frame fraPort{*this, "fraPort", "COM Port "};
    forms::ComboBox cboCOMPort{fraPort, "cboCOMPort", forms::ComboBox::Style::DropdownList};
    forms::CheckBox chkShowFoto{*this, "chkShowFoto", " Show MyCard Photo"};
    forms::CommandButton CmdButton[2]{{*this, "CmdButton(0)", "Save"}, {*this, "CmdButton(1)", "Cancel"}};

protected:
    void Form_Load() override;

private:
    void optDevice_Click(int index);
    void CmdButton_Click(int index);
    void Save();
};

} // namespace desk
