#include "visitors/record_window_support.h"

#include "common/session.h"

#include "core/text.h"
#include "forms/msgbox.h"

namespace desk::visitors {

void Warn(const QString &text) { forms::MsgBox(text, forms::vbExclamation); }

bool Confirm(const QString &question)
{
    CurrentSession().MsgBoxAnswer = short(forms::MsgBox(question, forms::vbYesNo + forms::vbQuestion));
    return CurrentSession().MsgBoxAnswer == forms::vbYes;
}

QString LoggedInUser() { return core::Trim(CurrentSession().CurrentUserId); }

bool SameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

RecordButtonFrame::RecordButtonFrame(forms::Window &window, const QString &frameCaption, const QString &labelName,
                                     const QString &labelCaption)
    : fraTopButton(window, QStringLiteral("fraTopButton"), frameCaption),
      lblNavigation(fraTopButton, labelName, labelCaption)
{
}

void RecordButtonFrame::LayOutRecordButtons(const RecordButtonsLayout &layout)
{
    constexpr int ButtonHeight = 375, LabelHeight = 255, Left = 120;
    const int navigationTop = layout.entryTop + 480;
    int left = Left;
    for (forms::CommandButton *b : {&cmdNew, &cmdEdit, &cmdDelete, &cmdSave, &cmdCancel, &cmdExit}) {
        b->Move(left, layout.entryTop, layout.entryWidth, ButtonHeight);
        left += layout.entryPitch;
    }
    lblNavigation.Move(Left, navigationTop + 60, 1095, LabelHeight);
    OptionOn.Move(1260, navigationTop + 30, 615, LabelHeight);
    OptionOff.Move(1920, navigationTop + 30, 615, LabelHeight);
    left = layout.stepsLeft;
    for (forms::CommandButton *b : {&cmdTop, &cmdPrevious, &cmdNext, &cmdEnd}) {
        b->Move(left, navigationTop, layout.stepsWidth, ButtonHeight);
        left += layout.stepsPitch;
    }
    EnableSteps(false);
}

void RecordButtonFrame::OnSteps(const std::function<void(NavigationStep)> &step)
{
    cmdTop.Click = [step] { step(NavigationStep::Top); };
    cmdPrevious.Click = [step] { step(NavigationStep::Prev); };
    cmdNext.Click = [step] { step(NavigationStep::Next); };
    cmdEnd.Click = [step] { step(NavigationStep::End); };
}

void RecordButtonFrame::EnableSteps(bool enable)
{
    for (forms::CommandButton *b : {&cmdTop, &cmdPrevious, &cmdNext, &cmdEnd})
        b->SetEnabled(enable);
}

} // namespace desk::visitors
