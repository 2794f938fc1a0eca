/*
 * Lays out, wires and switches the buttons of a record window. A click on Edit or Delete passes
 * the rights check before the window's start function runs. A mode is looked up in one table, and
 * the row found sets the fields and buttons together.
 */
#include "desk/common/record_buttons.h"

#include "desk/common/field_rows.h"
#include "desk/common/rights.h"

namespace desk {

namespace {

struct EntryStates {
    bool fields;
    bool saveCancel;
    bool newEditDelete;
    bool exitOn; // Exit enabled; otherwise left as it is
};

// RegOut and Search have no row. The last false of the entry row leaves Exit as it was; it does
// not disable it.
const ModeTable<EntryStates> States{
    {{RecordMode::New, RecordMode::Edit, RecordMode::Del}, {true, true, false, false}},
    {{RecordMode::Normal, RecordMode::Save, RecordMode::Cancel}, {false, false, true, true}},
};

} // namespace

RecordButtonFrame::RecordButtonFrame(forms::Window &window, const QString &frameCaption, const QString &labelName,
                                     const QString &labelCaption)
    : fraTopButton(window, QStringLiteral("fraTopButton"), frameCaption),
      lblNavigation(fraTopButton, labelName, labelCaption)
{
}

void RecordButtonFrame::LayOutRecordButtons(const RecordButtonsLayout &layout)
{
    constexpr int LabelHeight = 255, Left = 120;
    // An entryTop of 240 puts the navigation row at 720, its label at 780 and the On and Off
    // options at 750.
    const int navigationTop = layout.entryTop + 480;
    LineUp({&cmdNew, &cmdEdit, &cmdDelete, &cmdSave, &cmdCancel, &cmdExit}, Left, layout.entryTop, layout.entryPitch,
           layout.entryWidth);
    lblNavigation.Move(Left, navigationTop + 60, 1095, LabelHeight);
    OptionOn.Move(1260, navigationTop + 30, 615, LabelHeight);
    OptionOff.Move(1920, navigationTop + 30, 615, LabelHeight);
    LineUp({&cmdTop, &cmdPrevious, &cmdNext, &cmdEnd}, layout.stepsLeft, navigationTop, layout.stepsPitch,
           layout.stepsWidth);
    Steps().SetEnabled(false);
}

void StepButtons::OnClick(const std::function<void(NavigationStep)> &step) const
{
    // Each handler copies step and keeps nothing of this StepButtons, which may be a temporary, as
    // the one Steps() returns is.
    top.Click = [step] { step(NavigationStep::Top); };
    prev.Click = [step] { step(NavigationStep::Prev); };
    next.Click = [step] { step(NavigationStep::Next); };
    end.Click = [step] { step(NavigationStep::End); };
}

void StepButtons::SetEnabled(bool enable) const
{
    for (forms::CommandButton *b : {&top, &prev, &next, &end})
        b->SetEnabled(enable);
}

void OnEditAndDelete(forms::CommandButton &edit, forms::CommandButton &del, const QString &userId,
                     const std::function<void(RecordMode)> &start)
{
    for (const auto &[button, mode] : {std::pair{&edit, RecordMode::Edit}, std::pair{&del, RecordMode::Del}}) {
        // userId is held by reference, so the string must outlive these handlers; start and mode
        // are copied.
        button->Click = [&userId, start, mode = mode] {
            if (MayStartEntry(mode, userId))
                start(mode);
        };
    }
}

void RecordButtonFrame::OnEditAndDelete(const QString &userId, const std::function<void(RecordMode)> &start)
{
    // Without desk:: the name would find this two-argument member and not the free function.
    desk::OnEditAndDelete(cmdEdit, cmdDelete, userId, start);
}

void RecordButtonFrame::ShowButtonStates(bool save, bool cancel, bool newEditDelete, bool exitOn)
{
    cmdSave.SetEnabled(save);
    cmdCancel.SetEnabled(cancel);
    for (forms::CommandButton *b : {&cmdNew, &cmdEdit, &cmdDelete})
        b->SetEnabled(newEditDelete);
    if (exitOn)
        cmdExit.SetEnabled(true);
}

void RecordButtonFrame::ShowEntryStates(RecordMode mode, std::initializer_list<forms::Control *> fields,
                                        forms::Control &first)
{
    const EntryStates *s = States.Find(mode);
    // A mode without a row returns before any control is touched, so the states of the previous
    // mode stay.
    if (!s)
        return;
    for (forms::Control *c : fields)
        c->SetEnabled(s->fields);
    ShowButtonStates(s->saveCancel, s->saveCancel, s->newEditDelete, s->exitOn);
    // The focus comes last because a disabled control cannot take it, and the fields may have been
    // disabled until the loop above.
    if (IsEntry(mode))
        first.SetFocus();
}

} // namespace desk
