/*
 * Builds a small window from a label, a drop-down list and two buttons, and reports the picked
 * index. Both buttons close it through Unload, but only the OK handler writes chosen_, so other
 * ways out leave it empty.
 */
#include "platform/capture/choice_dialog.h"

#include "platform/forms/show.h"

namespace capture {

ChoiceDialog::ChoiceDialog(const QString &name, const QString &caption, const QString &label,
                           const QStringList &choices, int selected)
    : forms::Window(name)
{
    SetCaption(caption);
    SetClientSize(4200, 1500);
    lblChoice.SetCaption(label);
    lblChoice.Move(120, 180, 1455, 255);
    cboChoice.Move(1680, 120, 2400, 315);
    cmdOK.Move(1680, 840, 1095, 375);
    cmdCancel.Move(2985, 840, 1095, 375);
    for (const QString &choice : choices)
        cboChoice.AddItem(choice);
    // An index outside the list, such as -1 or 3 for three choices, is ignored.
    if (selected >= 0 && selected < choices.size())
        cboChoice.SetListIndex(selected);
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
    cmdOK.Click = [this] {
        if (cboChoice.ListIndex() >= 0)
            chosen_ = cboChoice.ListIndex();
        Unload();
    };
    cmdCancel.Click = [this] { Unload(); };
}

std::optional<int> AskChoice(const QString &name, const QString &caption, const QString &label,
                             const QStringList &choices, int selected, QWidget *owner)
{
    ChoiceDialog dialog(name, caption, label, choices, selected);
    forms::ShowModal(dialog, owner);
    // Chosen() refers into dialog; returning by value copies it before dialog is destroyed.
    return dialog.Chosen();
}

} // namespace capture
