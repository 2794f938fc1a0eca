/*
 * Gives tests a window with text boxes, a frame, buttons and a label, and logs what happens in it.
 * The constructor hooks the focus events of five controls and the clicks of both buttons, and the
 * form overrides add the load and unload steps. All of them append to the one list, so a test can
 * compare the order across sources. A test sets cancelUnload to choose the cancel value that the
 * unload query hands back.
 */
#pragma once

// A small window for the layer's own tests, and the order its events fired in.

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

#include <QStringList>

namespace forms::testing {

class SampleWindow : public Window {
public:
    SampleWindow() : Window("frmSample")
    {
        SetCaption("Sample");
        SetClientSize(6000, 4000);
        txtUser.Move(240, 480, 1905, 420);
        txtUser.SetMaxLength(10);
        for (Control *c : std::initializer_list<Control *>{&txtUser, &txtPassword, &txtInFrame, &cmdOK, &cmdCancel})
            Track(*c);
        cmdOK.Click = [this] { events << "cmdOK.Click"; };
        cmdCancel.Click = [this] { events << "cmdCancel.Click"; };
        SetDefaultButton(&cmdOK);
        SetCancelButton(&cmdCancel);
    }

    TextBox txtUser{*this, "txtUser"};
    TextBox txtPassword{*this, "txtPassword"};
    Frame Frame1{*this, "Frame1", " Details "};
    // Its parent is Frame1, so the frame has to be declared, and with that constructed, before it.
    TextBox txtInFrame{Frame1, "txtInFrame"};
    CommandButton cmdOK{*this, "cmdOK", "&OK"};
    CommandButton cmdCancel{*this, "cmdCancel", "Cancel"};
    Label lblHelp{*this, "lblHelp", "Press <F1> For Help"};

    QStringList events;
    int cancelUnload = 0;

protected:
    void Form_Load() override { events << "Load"; }
    void Form_QueryUnload(int &cancel, int unloadMode) override
    {
        events << QStringLiteral("QueryUnload(%1)").arg(unloadMode);
        cancel = cancelUnload;
    }
    void Form_Unload(int &) override { events << "Unload"; }

private:
    void Track(Control &c)
    {
        c.GotFocus = [this, &c] { events << c.Name() + ".GotFocus"; };
        c.LostFocus = [this, &c] { events << c.Name() + ".LostFocus"; };
    }
};

} // namespace forms::testing
