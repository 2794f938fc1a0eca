#include "platform/forms/window.h"

#include "platform/forms/activation.h"
#include "platform/forms/buttons.h"
#include "platform/forms/control.h"
#include "platform/forms/font.h"
#include "platform/forms/help.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/text_start.h"
#include "platform/forms/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace forms {
namespace {

// The edit line of a text box or of an editable list, or nullptr.
QLineEdit *LineOf(const Control &control)
{
    if (auto *line = qobject_cast<QLineEdit *>(control.widget()))
        return line;
    if (auto *combo = qobject_cast<QComboBox *>(control.widget()))
        return combo->lineEdit();
    return nullptr;
}

// The width a window needs for its caption to show whole in a window
// manager's title bar, which draws it in a small bold sans beside the
// window's icon and its three buttons.
int TitleBarWidth(const QString &caption)
{
    constexpr int iconAndButtons = 140; // pixels, with their spacing
    QFont font(QStringLiteral("Sans"));
    font.setPointSize(8);
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption) + iconAndButtons;
}

// The character code a key types, or -1 for keys that type none.
int KeyAsciiOf(int qtKey, const QString &text)
{
    switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    if (text.size() == 1 && text[0].isPrint())
        return text[0].unicode();
    return -1;
}

// The Qt key that types this character code.
int QtKeyOf(int keyAscii)
{
    switch (keyAscii) {
    case 8: return Qt::Key_Backspace;
    case 13: return Qt::Key_Return;
    case 27: return Qt::Key_Escape;
    default: break;
    }
    return QChar(char16_t(keyAscii)).toUpper().unicode();
}

// A click into a desk window that is not active activates it. A window
// manager does that itself; without one (a kiosk display) the X focus stays
// where a closed window left it, Qt only notes the clicked control as the
// window's focus child, and the keys would go on to whatever had them. One
// for each window, and its child: code that made it may be unloaded with
// the window.
class ActivateOnClick : public QObject {
public:
    explicit ActivateOnClick(Window &window) : QObject(&window), window_(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == &window_ && !window_.isActiveWindow())
            Activate(&window_);
        return false;
    }

private:
    Window &window_;
};

} // namespace

Window::Window(const QString &name)
{
    setObjectName(name);
    // Controls made on the window take its font.
    setFont(DefaultFont());
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The X window role names the window, for window managers, session
    // tools and the real-display tests, whatever its caption says.
    setWindowRole(name);
    new ActivateOnClick(*this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { FollowQtFocus(now); });
}

Window::~Window() = default;

QString Window::Caption() const { return windowTitle(); }

void Window::SetCaption(const QString &caption) { setWindowTitle(caption); }

void Window::SetClientSize(int widthTwips, int heightTwips) { resize(ToPixels(widthTwips), ToPixels(heightTwips)); }

void Window::Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    Form_Load();
}

void Window::Show()
{
    Load();
    if (!loaded_)
        return;
    // Opened from a window that shows the keyboard's focus, as by a key,
    // it shows it from the start: the user goes on by keyboard. Qt clears
    // the flag as it shows a window.
    QWidget *from = ActiveWindow();
    const bool byKeyboard = from && from != this && from->testAttribute(Qt::WA_KeyboardFocusChange);
    if (const int needed = TitleBarWidth(Caption()); width() < needed)
        resize(needed, height());
    show();
    Activate(this);
    if (byKeyboard)
        setAttribute(Qt::WA_KeyboardFocusChange);
    if (!active_)
        FocusNext(true);
    else
        active_->widget()->setFocus(Qt::OtherFocusReason);
}

void Window::Hide() { hide(); }

bool Window::Unload()
{
    if (!loaded_)
        return true;
    unloadMode_ = VbFormCode;
    close();
    unloadMode_ = VbFormControlMenu;
    return !loaded_;
}

void Window::closeEvent(QCloseEvent *event)
{
    if (!loaded_) {
        event->accept();
        return;
    }
    int cancel = 0;
    Form_QueryUnload(cancel, unloadMode_);
    if (!cancel)
        Form_Unload(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    loaded_ = false;
    active_ = nullptr;
    event->accept();
    emit Unloaded();
}

void Window::Attach(Control *control)
{
    control->tabIndex_ = int(controls_.size());
    controls_.push_back(control);
    control->widget()->installEventFilter(this);
    for (QWidget *part : control->widget()->findChildren<QWidget *>())
        part->installEventFilter(this);
}

void Window::Detach(Control *control)
{
    std::erase(controls_, control);
    if (active_ == control)
        active_ = nullptr;
    if (defaultButton_ == control)
        defaultButton_ = nullptr;
    if (cancelButton_ == control)
        cancelButton_ = nullptr;
}

void Window::MoveFocus(Control *target, Qt::FocusReason reason)
{
    if (target == active_)
        return;
    Control *old = active_;
    const unsigned move = ++focusMoves_;
    // While the old control's LostFocus runs no control has the focus, so
    // that a handler that puts the focus somewhere else has the last word.
    active_ = nullptr;
    if (old) {
        ++losingFocus_;
        Fire(old->LostFocus);
        --losingFocus_;
        // A box the user left shows its value from the start, as one that
        // code filled does, unless its handler kept the focus in it.
        if (QLineEdit *line = LineOf(*old); line && active_ != old)
            ShowFromStart(*line, *old);
        if (focusMoves_ != move)
            return;
    }
    active_ = target;
    if (!target)
        return;
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        setAttribute(Qt::WA_KeyboardFocusChange);
    if (target->CanFocus()) {
        target->widget()->setFocus(reason);
    } else if (QWidget *shown = focusWidget(); shown && shown != target->widget()) {
        // The handler disabled or hid the control the focus was going to.
        // The focus stays with it, as on the original platform, so that no
        // other control's events run; but Qt may not leave its caret where
        // the focus was, in a box that no longer gets the keys.
        shown->clearFocus();
    }
    Fire(target->GotFocus);
}

void Window::FollowQtFocus(QWidget *now)
{
    const bool clicked = now && std::exchange(clickedInto_, nullptr) == now;
    if (!now || now->window() != this || losingFocus_)
        return;
    Control *c = ControlHolding(now);
    if (!c || c == active_ || !c->CanFocus())
        return;
    auto *edit = qobject_cast<QLineEdit *>(c->widget());
    const QString before = edit ? edit->text() : QString();
    MoveFocus(c);
    // A handler of the move filled the box the user clicked into: the click,
    // which Qt delivers next, would put the caret where the new text lies
    // under the pointer and the typing into the middle of it. The caret goes
    // after the text instead, where typing adds to what the user sees.
    if (clicked && edit && active_ == c && edit->text() != before) {
        edit->end(false);
        swallowClick_ = edit;
    }
}

Control *Window::NextInTabOrder(Control *from, bool forward) const
{
    auto before = [this](const Control *a, const Control *b) {
        auto pos = [this](const Control *c) { return std::find(controls_.begin(), controls_.end(), c); };
        return std::pair(a->TabIndex(), pos(a)) < std::pair(b->TabIndex(), pos(b));
    };
    std::vector<Control *> order;
    for (Control *c : controls_)
        if (c == from || (c->TabStop() && c->CanFocus()))
            order.push_back(c);
    if (order.empty())
        return nullptr;
    std::sort(order.begin(), order.end(), before);
    if (!forward)
        std::reverse(order.begin(), order.end());
    const auto at = std::find(order.begin(), order.end(), from);
    const size_t start = at == order.end() ? order.size() - 1 : size_t(at - order.begin());
    Control *next = order[(start + 1) % order.size()];
    return next == from || !next->CanFocus() ? nullptr : next;
}

void Window::StepFocus(bool forward, Qt::FocusReason reason)
{
    if (Control *next = NextInTabOrder(active_, forward))
        MoveFocus(next, reason);
}

bool Window::PressButton(CommandButton *button)
{
    if (!button || !button->CanFocus())
        return false;
    Fire(button->Click);
    return true;
}

void Window::DeliverKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text)
{
    if (keyPreview_) {
        int code = qtKey;
        Form_KeyDown(code, modifiers);
        if (code == 0)
            return;
    }
    if (qtKey == Qt::Key_F1) {
        ShowHelp();
        return;
    }
    if (TabStrip *strip = StripOf(active_); strip && (modifiers & Qt::ControlModifier)) {
        // The tab control's own keys, wherever on it the focus is.
        const bool tab = qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab;
        if (tab || qtKey == Qt::Key_PageDown || qtKey == Qt::Key_PageUp) {
            strip->StepTab(tab ? qtKey == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier) : qtKey == Qt::Key_PageDown);
            return;
        }
    }
    if (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab) {
        const bool forward = qtKey == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
        StepFocus(forward, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
    Control *target = active_;
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
        if (auto *button = dynamic_cast<CommandButton *>(target)) {
            PressButton(button);
            return;
        }
        if (PressButton(defaultButton_))
            return;
    }
    if (qtKey == Qt::Key_Escape && PressButton(cancelButton_))
        return;
    if (!target)
        return;

    QString typed = text;
    int key = qtKey;
    if (const int ascii = KeyAsciiOf(qtKey, text); ascii >= 0) {
        int code = ascii;
        Fire(target->KeyPress, code);
        if (code == 0)
            return;
        if (code != ascii) {
            key = QtKeyOf(code);
            typed = code == 8 ? QString() : QString(QChar(char16_t(code)));
        }
    }
    // The handler may have moved the focus or unloaded the window.
    if (active_ != target)
        return;
    const bool wasDelivering = std::exchange(delivering_, true);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, typed);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, typed);
    QApplication::sendEvent(target->widget(), &press);
    QApplication::sendEvent(target->widget(), &release);
    delivering_ = wasDelivering;
}

// The tab strip a control stands on (or is), else the window's first one.
TabStrip *Window::StripOf(Control *control) const
{
    for (Control *c = control; c; c = c->Container()) {
        if (auto *strip = dynamic_cast<TabStrip *>(c))
            return strip;
        if (auto *page = dynamic_cast<TabPage *>(c))
            return &page->Strip();
    }
    for (Control *c : controls_)
        if (auto *strip = dynamic_cast<TabStrip *>(c))
            return strip;
    return nullptr;
}

Control *Window::ControlOf(QObject *widget) const
{
    for (Control *c : controls_)
        if (c->widget() == widget)
            return c;
    return nullptr;
}

Control *Window::ControlHolding(QObject *widget) const
{
    for (QObject *o = widget; o && o != this; o = o->parent())
        if (Control *c = ControlOf(o))
            return c;
    return nullptr;
}

bool Window::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // The parts of a control (the text box of an editable combo box)
        // take Qt's focus and keys in its place.
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            child->installEventFilter(this);
        return false;
    case QEvent::KeyPress: {
        if (delivering_)
            return false;
        Control *c = ControlHolding(watched);
        if (!c)
            return false;
        // Qt gives a key to the widget it shows focused: that is the
        // control that gets it.
        if (c != active_ && c->CanFocus() && !losingFocus_)
            MoveFocus(c);
        auto *key = static_cast<QKeyEvent *>(event);
        DeliverKey(key->key(), key->modifiers(), key->text());
        return true;
    }
    case QEvent::FocusIn:
        // The focus follows Qt's once the widget has taken it (FollowQtFocus,
        // on Qt's focusChanged); a click is noted here, as only this event
        // says why the focus came.
        clickedInto_ = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason ? watched : nullptr;
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick: return watched == swallowClick_;
    case QEvent::MouseButtonRelease:
        if (watched != swallowClick_)
            return false;
        swallowClick_ = nullptr;
        return true;
    default: return false;
    }
}

bool Window::focusNextPrevChild(bool next)
{
    // Qt moves its focus on when a handler of a focus move disables or hides
    // the control that has it; the move in progress decides where it ends.
    if (losingFocus_)
        return QWidget::focusNextPrevChild(next);
    StepFocus(next, Qt::OtherFocusReason);
    return true;
}

void Window::keyPressEvent(QKeyEvent *event)
{
    if (delivering_) {
        event->ignore();
        return;
    }
    DeliverKey(event->key(), event->modifiers(), event->text());
}

} // namespace forms
