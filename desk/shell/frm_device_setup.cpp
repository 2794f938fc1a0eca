/*
 * Builds the card reader settings window, fills it from the stored row and writes the user's
 * choices back. The constructor selects "On" and wires the clicks, then Form_Load lays the stored
 * row, if there is one, over that state. After that the On/Off click decides whether the port and
 * photo controls can be changed, and Save checks the port, asks, and replaces the row. Loading and
 * saving both run inside Trapped.
 */
#include "desk/shell/frm_device_setup.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"
#include "desk/common/reader_port.h"
#include "desk/common/window_layout.h"
#include "desk/records/device_setup_records.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"

namespace desk {

frmDeviceSetup::frmDeviceSetup() : forms::Window(QStringLiteral("frmDeviceSetup"))
{
    SetCaption(QStringLiteral("Smartcard Setting"));
    SetClientSize(4335, 2805);
    fraActivation.Move(120, 60, 4095, 735);
    SideBySide({&optDevice[0], &optDevice[1]}, {360, 300, 1095, 315}, 1440);
    fraPort.Move(120, 840, 4095, 735);
    cboCOMPort.Move(360, 300, 2175, 315);
    chkShowFoto.Move(240, 1680, 3255, 315);
    SideBySide({&CmdButton[0], &CmdButton[1]}, {1860, 2190, 1095, 400}, 1200);
    // Selected before the Click handlers are wired, so "USB" is not filled in: with no stored row
    // the port box stays empty and Save refuses until a port is chosen.
    optDevice[0].SetValue(true);
    for (int i = 0; i < 2; ++i) {
        optDevice[i].Click = [this, i] { optDevice_Click(i); };
        CmdButton[i].Click = [this, i] { CmdButton_Click(i); };
    }
}

void frmDeviceSetup::Form_Load()
{
    Trapped([&] {
        for (const ReaderPort &port : ReaderPorts())
            cboCOMPort.AddItem(QString::fromLatin1(port.name));
        const std::optional<records::DeviceSetting> stored = records::ReadDeviceSetup(DbConnection());
        if (!stored)
            return;
        if (stored->active) {
            // "On" is selected already, so its click (which picks "USB") does
            // not run and the stored port stays.
            optDevice[0].SetValue(true);
            cboCOMPort.SetText(stored->port);
        } else {
            optDevice[1].SetValue(true);
        }
        // Must follow the option buttons, because the click of "Off" unticks this box and would
        // wipe the stored value.
        chkShowFoto.SetValue(stored->showPhoto ? 1 : 0);
    });
}

void frmDeviceSetup::optDevice_Click(int index)
{
    const bool on = index == 0;
    cboCOMPort.SetEnabled(on);
    if (on) {
        cboCOMPort.SetText(QStringLiteral("USB"));
    } else {
        chkShowFoto.SetValue(0);
    }
    chkShowFoto.SetEnabled(on);
}

void frmDeviceSetup::CmdButton_Click(int index)
{
    if (index == 0)
        Save();
    else
        Unload();
}

void frmDeviceSetup::Save()
{
    Trapped([&] {
        const bool active = optDevice[0].Value();
        const QString port = core::Trim(cboCOMPort.Text());
        const bool showPhoto = chkShowFoto.Value() == 1;
        // ListIndex is -1 while no listed port is selected. With the device off the port is not
        // checked.
        if (active && cboCOMPort.ListIndex() < 0) {
            Refuse(QStringLiteral("Please choose correct COM Port."), cboCOMPort);
            return;
        }
        if (!Ask(QStringLiteral("Confirm To Save?")))
            return;
        // If this throws, Unload is skipped and the window stays open with the user's choices.
        records::ReplaceDeviceSetup(DbConnection(), {active, port, showPhoto});
        Unload();
    });
}

} // namespace desk
