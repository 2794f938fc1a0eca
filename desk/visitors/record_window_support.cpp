#include "visitors/record_window_support.h"

#include "common/session.h"

#include "core/text.h"
#include "forms/buttons.h"
#include "forms/label.h"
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

void LayOutRecordButtons(const RecordButtons &buttons, const RecordButtonsLayout &layout)
{
    constexpr int ButtonHeight = 375, LabelHeight = 255, Left = 120;
    const int navigationTop = layout.entryTop + 480;
    int left = Left;
    for (forms::CommandButton *b : buttons.entry) {
        b->Move(left, layout.entryTop, layout.entryWidth, ButtonHeight);
        left += layout.entryPitch;
    }
    buttons.navigation.Move(Left, navigationTop + 60, 1095, LabelHeight);
    buttons.on.Move(1260, navigationTop + 30, 615, LabelHeight);
    buttons.off.Move(1920, navigationTop + 30, 615, LabelHeight);
    left = layout.stepsLeft;
    for (forms::CommandButton *b : buttons.steps) {
        b->Move(left, navigationTop, layout.stepsWidth, ButtonHeight);
        left += layout.stepsPitch;
    }
    EnableSteps(buttons, false);
}

void OnSteps(const RecordButtons &buttons, const std::function<void(NavigationStep)> &step)
{
    constexpr NavigationStep Order[] = {NavigationStep::Top, NavigationStep::Prev, NavigationStep::Next,
                                        NavigationStep::End};
    for (size_t i = 0; i < buttons.steps.size(); ++i)
        buttons.steps[i]->Click = [step, s = Order[i]] { step(s); };
}

void EnableSteps(const RecordButtons &buttons, bool enable)
{
    for (forms::CommandButton *b : buttons.steps)
        b->SetEnabled(enable);
}

} // namespace desk::visitors
