/*
 * Ties one row of controls to one camera property. Construction reads the value, mode and range
 * and fills the controls; after that each notification goes through Send, and the controls are
 * redrawn from the fields where they may differ. The slider works in shifted positions and
 * everything else in the camera's own values. A row whose property can't be read stays greyed, and
 * its handlers do nothing.
 */
#include "camera/propserver/property_control.h"

namespace propserver {

namespace {

bool LiveCode(int code)
{
    // The end-of-scroll code counts as live, so the position where a drag or key press stops is
    // sent too.
    switch (code) {
    case dialogs::SB_LINEUP:
    case dialogs::SB_LINEDOWN:
    case dialogs::SB_PAGEUP:
    case dialogs::SB_PAGEDOWN:
    case dialogs::SB_THUMBTRACK:
    case dialogs::SB_ENDSCROLL: return true;
    default: return false; // thumb position, top and bottom change nothing by themselves
    }
}

} // namespace

PropertyControl::PropertyControl(dialogs::DialogModel &dialog, const PropertyRow &row,
                                 filters::IRangedProperties &properties)
    : dialog_(dialog), row_(row), properties_(properties)
{
    Initialise();
}

void PropertyControl::Initialise()
{
    // The label too: a row the camera does not serve shows greyed.
    for (int id : {row_.label, row_.slider, row_.valueBox, row_.autoBox})
        if (id != 0)
            dialog_.SetEnabled(id, false);
    if (com::FAILED(properties_.Get(row_.property, &value_, &mode_)))
        return;
    committedValue_ = value_;
    committedMode_ = mode_;
    // A missing range is fatal only for a row with a slider or value box. A row with just an Auto
    // box can do without one.
    if (com::FAILED(properties_.GetRange(row_.property, &minimum_, &maximum_, &step_, &default_, &capabilities_)) &&
        HasValueControl())
        return;
    valid_ = true;
    if (row_.slider != 0) {
        dialog_.SetEnabled(row_.slider, true);
        // Keeps positions from going below 0: a range of -10 to 10 gives offset 10 and positions 0
        // to 20, with value -3 at 7. Scrolled takes the offset off again.
        offset_ = minimum_ < 0 ? -minimum_ : 0;
        // The camera's whole range, shifted to start at 0 or above; a range
        // too wide for 16 bits keeps its bounds.
        dialog_.SetRange(row_.slider, int(minimum_ + offset_), int(maximum_ + offset_));
        // An arrow key and a page both move it by the camera's step.
        dialog_.SetLineSize(row_.slider, int(step_));
        dialog_.SetPageSize(row_.slider, int(step_));
    }
    if (row_.valueBox != 0)
        dialog_.SetEnabled(row_.valueBox, true);
    ShowValue();
    ShowAuto();
    dialog_.SetEnabled(row_.label, true);
}

void PropertyControl::ShowValue()
{
    if (row_.slider != 0)
        dialog_.SetPosition(row_.slider, int(value_ + offset_));
    if (row_.valueBox != 0)
        dialog_.SetText(row_.valueBox, QString::number(value_));
}

void PropertyControl::ShowAuto()
{
    if (row_.autoBox == 0)
        return;
    const bool withValue = HasValueControl();
    // With a value control, the box switches automatic mode and needs capability bit 1. Without
    // one, the box is the value itself, set by hand, and needs bit 2.
    const bool enabled = withValue ? (capabilities_ & 1) != 0 : (capabilities_ & 2) != 0;
    dialog_.SetEnabled(row_.autoBox, enabled);
    if (!enabled)
        return;
    bool checked = (mode_ & 1) != 0;
    // Here the tick stands for a value other than 0, not for the mode. A failed read leaves it
    // unticked.
    if (!withValue) {
        LONG again = 0, againMode = 0;
        checked = com::SUCCEEDED(properties_.Get(row_.property, &again, &againMode)) && again != 0;
    }
    dialog_.SetChecked(row_.autoBox, checked);
}

// Changes the fields only; callers redraw. After a refusal the fields are read back from the
// camera, so a redraw undoes what the user did.
bool PropertyControl::Send(LONG value, LONG mode)
{
    value_ = value;
    mode_ = mode;
    if (com::SUCCEEDED(properties_.Set(row_.property, value, mode)))
        return true;
    LONG held = 0, heldMode = 0;
    if (com::SUCCEEDED(properties_.Get(row_.property, &held, &heldMode))) {
        value_ = held;
        mode_ = heldMode;
    }
    return false;
}

void PropertyControl::Scrolled(int code)
{
    if (!valid_ || !LiveCode(code))
        return;
    // Position 15 with offset 10 sends 5, in the mode already held.
    Send(dialog_.Position(row_.slider) - offset_, mode_);
    ShowValue();
}

void PropertyControl::AutoClicked()
{
    if (!valid_)
        return;
    const bool checked = dialog_.Checked(row_.autoBox);
    // With a value control the value stays and the mode becomes 1 for automatic or 2 for manual.
    // Without one the mode stays and the value becomes 1 or 0.
    const bool sent = HasValueControl() ? Send(value_, checked ? 1 : 2) : Send(checked ? 1 : 0, mode_);
    // After a success the box already shows the new state.
    if (!sent) {
        ShowValue();
        ShowAuto();
    }
}

// Does not read the box's text and sends nothing; it sets the slider back to the value held.
void PropertyControl::ValueBoxCommand()
{
    if (valid_ && row_.slider != 0)
        dialog_.SetPosition(row_.slider, int(value_ + offset_));
}

// Uses the mode last committed: a page opened in mode 1 and switched to 2 without Apply sends the
// default in mode 1.
void PropertyControl::ApplyDefault()
{
    if (!valid_)
        return;
    committedValue_ = default_;
    Send(default_, committedMode_);
    ShowValue();
    ShowAuto();
}

// Records only; the camera already has these values.
void PropertyControl::Commit()
{
    committedValue_ = value_;
    committedMode_ = mode_;
}

} // namespace propserver
