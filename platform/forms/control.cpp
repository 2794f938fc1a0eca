/*
 * Keeps what all controls share: the Qt widget with its place, the visible flag, the tab stop and
 * the link to the window. A control attaches itself to its window when made and detaches when
 * destroyed, so the window must outlive it. Focus goes through the window: SetFocus checks
 * CanFocus, which rests on Usable, and then has the window move it.
 */
#include "platform/forms/control.h"

#include "platform/core/runtime_error.h"
#include "platform/forms/frame.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/twips.h"
#include "platform/forms/window.h"

namespace forms {

ControlParent::ControlParent(Window &w) : window(w), container(nullptr), widget(&w) {}

ControlParent::ControlParent(Frame &frame) : window(frame.window()), container(&frame), widget(frame.widget()) {}

ControlParent::ControlParent(TabPage &page) : window(page.window()), container(&page), widget(page.widget()) {}

ControlParent::ControlParent(Window &w, Control *c, QWidget *area) : window(w), container(c), widget(area) {}

Control::Control(ControlParent parent, const QString &name, QWidget *widget, Focus focus)
    : window_(parent.window),
      container_(parent.container),
      widget_(widget),
      name_(name),
      tabIndex_(0),
      tabStop_(focus == Focus::Takes),
      focus_(focus)
{
    widget->setObjectName(name);
    widget->setFocusPolicy(focus == Focus::Takes ? Qt::StrongFocus : Qt::NoFocus);
    // Qt leaves a child made after its parent was shown hidden.
    if (parent.widget->isVisible())
        widget->show();
    // The subclass is not built yet at this point, so the window may store the pointer but not
    // rely on anything the subclass adds.
    window_.Attach(this);
}

Control::~Control()
{
    window_.Detach(this);
    // Qt may have deleted the widget with its parent already; widget_ is a QPointer and is then
    // null, which delete ignores.
    delete widget_.data();
}

bool Control::Enabled() const { return widget_->isEnabled(); }

void Control::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }

void Control::SetVisible(bool visible)
{
    visible_ = visible;
    widget_->setVisible(visible);
}

// Only Qt's whole pixels are stored, so a size set between two pixels reads back as another number
// of twips.
int Control::Left() const { return ToTwips(widget_->x()); }
int Control::Top() const { return ToTwips(widget_->y()); }
int Control::Width() const { return ToTwips(widget_->width()); }
int Control::Height() const { return ToTwips(widget_->height()); }

void Control::SetLeft(int twips) { widget_->move(ToPixels(twips), widget_->y()); }
void Control::SetTop(int twips) { widget_->move(widget_->x(), ToPixels(twips)); }
void Control::SetWidth(int twips) { widget_->resize(ToPixels(twips), widget_->height()); }
void Control::SetHeight(int twips) { widget_->resize(widget_->width(), ToPixels(twips)); }

void Control::Move(int left, int top, int width, int height)
{
    widget_->setGeometry(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}

// A control that never takes the focus stays without a tab stop whatever is asked.
void Control::SetTabStop(bool tabStop) { tabStop_ = tabStop && focus_ == Focus::Takes; }

bool Control::Usable() const
{
    // Qt's enabled flag already covers the frames a control is in; the
    // visible flag is our own, as the window itself may not be shown yet.
    if (!widget_->isEnabled())
        return false;
    // Goes outwards from the control itself through its frames and tabs; on the window the
    // container is nullptr and the walk ends.
    for (const Control *c = this; c; c = c->container_)
        if (!c->visible_)
            return false;
    return true;
}

bool Control::CanFocus() const { return focus_ == Focus::Takes && Usable(); }

void Control::SetFocus()
{
    if (!CanFocus())
        throw core::RuntimeError(core::errors::InvalidProcedureCall, "Invalid procedure call or argument");
    window_.MoveFocus(this);
}

bool Control::HasFocus() const { return window_.ActiveControl() == this; }

} // namespace forms
