/*
 * Holds a dialog's control states in a map by id, with no widgets involved. Getters look the id up
 * and fall back to a neutral value; setters change the state and then call Changed so that a
 * listener can refresh. Click and Scroll play the user: they refuse a missing or disabled control,
 * change its state first and only then send the message, so a handler already reads the new state.
 */
#include "platform/dialogs/dialog_model.h"

#include <algorithm>
#include <cstdint>

namespace dialogs {

// Only a reference to the template is kept, so the template must outlive the model. If two
// controls share an id, emplace keeps the first, the same one that DialogTemplate::Control finds.
DialogModel::DialogModel(const DialogTemplate &dialogTemplate)
    : StyledWindow(dialogTemplate.style, dialogTemplate.exStyle), template_(dialogTemplate)
{
    for (const ControlTemplate &c : template_.controls)
        controls_.emplace(c.id, ControlState{c.kind, c.text, !c.disabled});
}

DialogModel::~DialogModel() = default;

DialogModel::ControlState *DialogModel::find(int id)
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

const DialogModel::ControlState *DialogModel::find(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

void DialogModel::NotifyChanged(int id)
{
    if (Changed)
        Changed(id);
}

QString DialogModel::Text(int id) const
{
    const ControlState *c = find(id);
    return c ? c->text : QString();
}

void DialogModel::SetText(int id, const QString &text)
{
    if (ControlState *c = find(id)) {
        c->text = text;
        NotifyChanged(id);
    }
}

bool DialogModel::Enabled(int id) const
{
    const ControlState *c = find(id);
    return c && c->enabled;
}

void DialogModel::SetEnabled(int id, bool enabled)
{
    if (ControlState *c = find(id)) {
        c->enabled = enabled;
        NotifyChanged(id);
    }
}

bool DialogModel::Checked(int id) const
{
    const ControlState *c = find(id);
    return c && c->checked;
}

void DialogModel::SetChecked(int id, bool checked)
{
    if (ControlState *c = find(id)) {
        c->checked = checked;
        NotifyChanged(id);
    }
}

std::optional<QFont> DialogModel::Font(int id) const
{
    const ControlState *c = find(id);
    return c ? c->font : std::nullopt;
}

void DialogModel::SetFont(int id, const QFont &font, bool redraw)
{
    if (ControlState *c = find(id)) {
        c->font = font;
        if (redraw)
            NotifyChanged(id);
    }
}

int DialogModel::RangeMin(int id) const
{
    const ControlState *c = find(id);
    return c ? c->minimum : 0;
}

int DialogModel::RangeMax(int id) const
{
    const ControlState *c = find(id);
    return c ? c->maximum : 0;
}

void DialogModel::SetRange(int id, int minimum, int maximum)
{
    if (ControlState *c = find(id)) {
        c->minimum = minimum;
        // A maximum below the minimum is raised to it, so 10 to 3 becomes 10 to 10; std::clamp
        // needs the bounds in order.
        c->maximum = std::max(minimum, maximum);
        c->position = std::clamp(c->position, c->minimum, c->maximum);
        NotifyChanged(id);
    }
}

int DialogModel::Position(int id) const
{
    const ControlState *c = find(id);
    return c ? c->position : 0;
}

void DialogModel::SetPosition(int id, int position)
{
    if (ControlState *c = find(id)) {
        c->position = std::clamp(position, c->minimum, c->maximum);
        NotifyChanged(id);
    }
}

int DialogModel::LineSize(int id) const
{
    const ControlState *c = find(id);
    return c ? c->lineSize : 0;
}

void DialogModel::SetLineSize(int id, int size)
{
    if (ControlState *c = find(id)) {
        c->lineSize = std::max(1, size);
        NotifyChanged(id);
    }
}

int DialogModel::PageSize(int id) const
{
    const ControlState *c = find(id);
    if (!c)
        return 0;
    // The subtraction is done in 64 bits, because the span from INT_MIN to INT_MAX does not fit an
    // int. A range of 0 to 255 gives 51; 0 to 3 gives 0, which is raised to 1.
    return c->pageSize.value_or(std::max(1, int((int64_t(c->maximum) - c->minimum) / 5)));
}

void DialogModel::SetPageSize(int id, int size)
{
    if (ControlState *c = find(id)) {
        c->pageSize = std::max(1, size);
        NotifyChanged(id);
    }
}

void DialogModel::SetTimer(int id, int milliseconds)
{
    timers_[id] = milliseconds;
    NotifyChanged(0);
}

void DialogModel::KillTimer(int id)
{
    // Killing a timer that is not set tells no one.
    if (timers_.erase(id))
        NotifyChanged(0);
}

void DialogModel::EmbedSheet(PropertySheet &sheet, int frameId)
{
    // The sheet is not owned; the caller must keep it alive while it is embedded.
    sheet_ = &sheet;
    sheetFrame_ = frameId;
}

bool DialogModel::Send(const Message &message)
{
    // Set before the handler runs, so Initialised() is already true while InitDialog is handled.
    if (message.kind == MessageKind::InitDialog)
        initialised_ = true;
    return OnMessage(message);
}

bool Click(DialogModel &dialog, int id)
{
    const ControlTemplate *c = dialog.Template().Control(id);
    if (!c || !dialog.Enabled(id))
        return false;
    // Radio buttons form one group across the whole dialog, and each of them is set, so Changed is
    // called for each.
    if (c->kind == ControlKind::CheckBox)
        dialog.SetChecked(id, !dialog.Checked(id));
    else if (c->kind == ControlKind::RadioButton)
        for (const ControlTemplate &other : dialog.Template().controls)
            if (other.kind == ControlKind::RadioButton)
                dialog.SetChecked(other.id, other.id == id);
    dialog.Send({MessageKind::Command, id, BN_CLICKED});
    return true;
}

bool Scroll(DialogModel &dialog, int id, int position, int code)
{
    const ControlTemplate *c = dialog.Template().Control(id);
    if (!c || c->kind != ControlKind::Trackbar || !dialog.Enabled(id))
        return false;
    // The message carries no position, so the handler has to read Position(), which is already
    // limited to the range.
    dialog.SetPosition(id, position);
    dialog.Send({c->vertical ? MessageKind::VScroll : MessageKind::HScroll, id, code});
    return true;
}

} // namespace dialogs
