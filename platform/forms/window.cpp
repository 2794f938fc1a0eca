#include "forms/window.h"

#include "forms/buttons.h"
#include "forms/control.h"
#include "forms/font.h"
#include "forms/help.h"
#include "forms/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>

namespace forms {
namespace {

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

} // namespace

Window::Window(const QString &name)
{
    setObjectName(name);
    // Controls made on the window take its font.
    setFont(DefaultFont());
    setAttribute(Qt::WA_DeleteOnClose, false);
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
    show();
    activateWindow();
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
    unloadMode_ = vbFormCode;
    close();
    unloadMode_ = vbFormControlMenu;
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

void Window::MoveFocus(Control *target)
{
    if (target == active_)
        return;
    Control *old = active_;
    const unsigned move = ++focusMoves_;
    // While the old control's LostFocus runs no control has the focus, so
    // that a handler that puts the focus somewhere else has the last word.
    active_ = nullptr;
    if (old) {
        Fire(old->LostFocus);
        if (focusMoves_ != move)
            return;
    }
    active_ = target;
    if (!target)
        return;
    target->widget()->setFocus(Qt::OtherFocusReason);
    Fire(target->GotFocus);
}

void Window::FocusNext(bool forward)
{
    auto before = [this](const Control *a, const Control *b) {
        auto pos = [this](const Control *c) { return std::find(controls_.begin(), controls_.end(), c); };
        return std::pair(a->TabIndex(), pos(a)) < std::pair(b->TabIndex(), pos(b));
    };
    std::vector<Control *> order;
    for (Control *c : controls_)
        if (c == active_ || (c->TabStop() && c->CanFocus()))
            order.push_back(c);
    if (order.empty())
        return;
    std::sort(order.begin(), order.end(), before);
    if (!forward)
        std::reverse(order.begin(), order.end());
    const auto at = std::find(order.begin(), order.end(), active_);
    const size_t from = at == order.end() ? order.size() - 1 : size_t(at - order.begin());
    if (Control *next = order[(from + 1) % order.size()]; next != active_)
        MoveFocus(next);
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
    if (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab) {
        FocusNext(qtKey == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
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

Control *Window::ControlOf(QObject *widget) const
{
    for (Control *c : controls_)
        if (c->widget() == widget)
            return c;
    return nullptr;
}

bool Window::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (delivering_)
            return false;
        if (auto *key = static_cast<QKeyEvent *>(event); ControlOf(watched)) {
            DeliverKey(key->key(), key->modifiers(), key->text());
            return true;
        }
        return false;
    case QEvent::FocusIn:
        // Only a click moves the logical focus from outside; Qt's own
        // focus changes (activation, a closing dialog) are not the user's.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
            if (Control *c = ControlOf(watched); c && c->CanFocus())
                MoveFocus(c);
        return false;
    default: return false;
    }
}

bool Window::focusNextPrevChild(bool next)
{
    FocusNext(next);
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
