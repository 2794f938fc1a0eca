#pragma once

// The top frame of buttons of a record window: New, Edit, Delete, Save,
// Cancel and Exit, the navigation switch and its steps, their layout and the
// states each mode gives them.

#include "desk/base/record_navigation.h"
#include "desk/common/record_mode.h"

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"

#include <QString>

#include <functional>
#include <initializer_list>

namespace forms {
class Window;
}

namespace desk {

// Where a record window puts its top frame's controls, in twips within the
// frame. The navigation row stands a fixed distance below the entry row, its
// label and switch at the same places in every window.
struct RecordButtonsLayout {
    int entryTop;
    int entryWidth;
    int entryPitch; // from one entry button's left to the next one's
    int stepsLeft;
    int stepsWidth;
    int stepsPitch;
};

// The four steps of a record window's navigation, Top, Prev, Next and End,
// in whatever frame the window holds them and by whatever names it gives them.
struct StepButtons {
    forms::CommandButton &top;
    forms::CommandButton &prev;
    forms::CommandButton &next;
    forms::CommandButton &end;

    // Each button, clicked, runs step with its own step.
    void OnClick(const std::function<void(NavigationStep)> &step) const;
    // Enables or disables the four together.
    void SetEnabled(bool enable) const;
};

// Edit and Delete, clicked, ask the user's right (MayStartEntry, with its
// refusal) and, when it is given, run start with their mode. userId is read
// at each click.
void OnEditAndDelete(forms::CommandButton &edit, forms::CommandButton &del, const QString &userId,
                     const std::function<void(RecordMode)> &start);

// The top frame of a record window: New, Edit, Delete, Save, Cancel and Exit
// in a row, and below them the navigation switch (its label, On and Off)
// with the steps Top, Prev, Next and End. A window takes it as a base after
// forms::Window, so that the controls are its own members by their names.
class RecordButtonFrame {
public:
    RecordButtonFrame(forms::Window &window, const QString &frameCaption, const QString &labelName,
                      const QString &labelCaption);

    forms::Frame fraTopButton;
    forms::CommandButton cmdNew{fraTopButton, QStringLiteral("cmdNew"), QStringLiteral("New")};
    forms::CommandButton cmdEdit{fraTopButton, QStringLiteral("cmdEdit"), QStringLiteral("Edit")};
    forms::CommandButton cmdDelete{fraTopButton, QStringLiteral("cmdDelete"), QStringLiteral("Delete")};
    forms::CommandButton cmdSave{fraTopButton, QStringLiteral("cmdSave"), QStringLiteral("Save")};
    forms::CommandButton cmdCancel{fraTopButton, QStringLiteral("cmdCancel"), QStringLiteral("Cancel")};
    forms::CommandButton cmdExit{fraTopButton, QStringLiteral("cmdExit"), QStringLiteral("Exit")};
    forms::Label lblNavigation;
    forms::OptionButton OptionOn{fraTopButton, QStringLiteral("OptionOn"), QStringLiteral("On")};
    forms::OptionButton OptionOff{fraTopButton, QStringLiteral("OptionOff"), QStringLiteral("Off")};
    forms::CommandButton cmdTop{fraTopButton, QStringLiteral("cmdTop"), QStringLiteral("Top")};
    forms::CommandButton cmdPrevious{fraTopButton, QStringLiteral("cmdPrevious"), QStringLiteral("Prev")};
    forms::CommandButton cmdNext{fraTopButton, QStringLiteral("cmdNext"), QStringLiteral("Next")};
    forms::CommandButton cmdEnd{fraTopButton, QStringLiteral("cmdEnd"), QStringLiteral("End")};

protected:
    // Moves the frame's controls to the layout; the steps start disabled, as
    // navigation starts Off.
    void LayOutRecordButtons(const RecordButtonsLayout &layout);
    // The frame's four steps.
    StepButtons Steps() { return {cmdTop, cmdPrevious, cmdNext, cmdEnd}; }
    // Edit and Delete as the free OnEditAndDelete wires them.
    void OnEditAndDelete(const QString &userId, const std::function<void(RecordMode)> &start);
    // Save, Cancel and New, Edit and Delete enabled or not; exitOn enables
    // Exit, which is otherwise left as it is.
    void ShowButtonStates(bool save, bool cancel, bool newEditDelete, bool exitOn);
    // The buttons and the window's fields as the mode leaves them: in an
    // entry (New, Edit, Delete) the fields, Save and Cancel on, New, Edit and
    // Delete off, and the focus on first; after one (Normal, Save, Cancel)
    // the other way round, with Exit enabled. Other modes change nothing.
    void ShowEntryStates(RecordMode mode, std::initializer_list<forms::Control *> fields, forms::Control &first);
};

} // namespace desk
