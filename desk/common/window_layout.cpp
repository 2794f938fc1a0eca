/*
 * Moves controls in steps along one axis, numbers them for the Tab key, and hooks one control's
 * loss of focus to another.
 */
#include "desk/common/window_layout.h"

#include "platform/forms/control.h"

namespace desk {

void SideBySide(std::initializer_list<forms::Control *> controls, Spot first, int step)
{
    for (forms::Control *control : controls) {
        control->Move(first.left, first.top, first.width, first.height);
        // first is a copy, so it can serve as the running position: from left 240 with step 1200
        // the edges are 240, 1440, 2640.
        first.left += step;
    }
}

void OneUnderAnother(std::initializer_list<forms::Control *> controls, Spot first, int step)
{
    for (forms::Control *control : controls) {
        control->Move(first.left, first.top, first.width, first.height);
        first.top += step;
    }
}

void SetTabOrder(std::initializer_list<forms::Control *> controls, int first)
{
    int index = first;
    for (forms::Control *control : controls)
        control->SetTabIndex(index++);
}

void LoopFocus(forms::Control &from, forms::Control &to)
{
    // The handler keeps a reference to `to`, which must live as long as the handler can run.
    from.LostFocus = [&to] {
        if (to.Enabled())
            to.SetFocus();
    };
}

} // namespace desk
