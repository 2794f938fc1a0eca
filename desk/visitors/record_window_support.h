#pragma once

// What the visitor record windows share: their boxes, the user id of the
// rights checks, text compared as the database compares it, and the layout of
// their top frame of buttons.

#include "common/record_navigation.h"

#include <QString>

#include <array>
#include <functional>

namespace forms {
class CommandButton;
class Label;
class OptionButton;
} // namespace forms

namespace desk::visitors {

// An exclamation box titled with the product caption.
void Warn(const QString &text);
// A Yes/No question; the answer goes to the session's MsgBoxAnswer, which
// the caller tests at once. True for Yes.
bool Confirm(const QString &question);
// The logged-in user's id as the windows read it once at load: trimmed.
QString LoggedInUser();
// Text equal as the database compares it: without regard to letter case.
bool SameText(const QString &a, const QString &b);

// The controls of a record window's top frame: New, Edit, Delete, Save,
// Cancel and Exit in a row, and below them the navigation switch (its label,
// On and Off) with the steps Top, Prev, Next and End.
struct RecordButtons {
    std::array<forms::CommandButton *, 6> entry;
    forms::Label &navigation;
    forms::OptionButton &on;
    forms::OptionButton &off;
    std::array<forms::CommandButton *, 4> steps;
};

// Where a window puts them, in twips within the frame. The navigation row
// stands a fixed distance below the entry row, its label and switch at the
// same places in every window.
struct RecordButtonsLayout {
    int entryTop;
    int entryWidth;
    int entryPitch; // from one entry button's left to the next one's
    int stepsLeft;
    int stepsWidth;
    int stepsPitch;
};

// The record buttons of a window that names them as the record windows do:
// cmdNew ... cmdExit, OptionOn, OptionOff, cmdTop ... cmdEnd.
template <class Window>
RecordButtons RecordButtonsOf(Window &window, forms::Label &navigation)
{
    return {{&window.cmdNew, &window.cmdEdit, &window.cmdDelete, &window.cmdSave, &window.cmdCancel, &window.cmdExit},
            navigation,
            window.OptionOn,
            window.OptionOff,
            {&window.cmdTop, &window.cmdPrevious, &window.cmdNext, &window.cmdEnd}};
}

// Moves the controls to the layout; the steps start disabled, as navigation
// starts Off.
void LayOutRecordButtons(const RecordButtons &buttons, const RecordButtonsLayout &layout);

// Each step button, clicked, runs step with its own step.
void OnSteps(const RecordButtons &buttons, const std::function<void(NavigationStep)> &step);

// Enables or disables the four steps together.
void EnableSteps(const RecordButtons &buttons, bool enable);

} // namespace desk::visitors
