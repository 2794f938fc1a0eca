#pragma once

#include "platform/forms/buttons.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/window.h"

#include <QStringList>

#include <optional>

namespace capture {

// The device dialogs of the control (video format, source, compression):
// one setting chosen from a list, OK or Cancel. Shown modally through the
// forms layer's modal seam, so tests answer them with a script.
class ChoiceDialog : public forms::Window {
    Q_OBJECT
public:
    // name is the window's name ("VideoFormatDialog", ...).
    ChoiceDialog(const QString &name, const QString &caption, const QString &label, const QStringList &choices,
                 int selected);

    forms::Label lblChoice{*this, "lblChoice"};
    forms::ComboBox cboChoice{*this, "cboChoice", forms::ComboBox::Style::DropdownList};
    forms::CommandButton cmdOK{*this, "cmdOK", "OK"};
    forms::CommandButton cmdCancel{*this, "cmdCancel", "Cancel"};

    // The entry chosen with OK; none after Cancel or closing the window.
    const std::optional<int> &Chosen() const { return chosen_; }

private:
    std::optional<int> chosen_;
};

// Shows the dialog modally over owner and gives what was chosen.
std::optional<int> AskChoice(const QString &name, const QString &caption, const QString &label,
                             const QStringList &choices, int selected, QWidget *owner);

} // namespace capture
