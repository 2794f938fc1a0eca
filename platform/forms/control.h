#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace forms {

enum class Alignment { Left, Right, Center };

class Control;
class Frame;
class TabPage;
class Window;

// Where a control is placed: directly on a window, or inside a frame or a
// tab of it. Positions are relative to that container.
class ControlParent {
public:
    ControlParent(Window &window);
    ControlParent(Frame &frame);
    ControlParent(TabPage &page);
    // For containers that a control makes for itself (the pages of a tab strip).
    ControlParent(Window &window, Control *container, QWidget *widget);

    Window &window;
    Control *container; // the frame, or nullptr on the window itself
    QWidget *widget;
};

// What every control has: a name, enabled and visible flags, a position in
// twips, a place in the tab order, a tag, and the focus events.
//
// The window holds the focus of its controls (Window::ActiveControl), always
// the control Qt shows focused once the window is active. GotFocus and
// LostFocus fire when it moves between controls of one window, never because
// a message box or another window took the keyboard.
//
// A control is a member of its window (or of a window's frame) and lives as
// long as it; it is neither copied nor moved.
class Control {
public:
    virtual ~Control();
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    const QString &Name() const { return name_; }
    Window &window() const { return window_; }
    Control *Container() const { return container_; }
    // The Qt widget underneath, for layout and for tests; the control owns it.
    QWidget *widget() const { return widget_; }

    bool Enabled() const;
    void SetEnabled(bool enabled);
    // The control's own flag; a visible control in a hidden frame is still
    // Visible() but cannot take the focus.
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int twips);
    void SetTop(int twips);
    void SetWidth(int twips);
    void SetHeight(int twips);
    void Move(int left, int top, int width, int height);

    // Controls are in tab order by TabIndex, then by creation; new controls
    // come last. Tab skips controls without TabStop.
    int TabIndex() const { return tabIndex_; }
    void SetTabIndex(int index) { tabIndex_ = index; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop);

    const QString &Tag() const { return tag_; }
    void SetTag(const QString &tag) { tag_ = tag; }

    // True when it, and every frame and tab it is in, is enabled and visible:
    // a user could reach it once its window shows.
    bool Usable() const;
    // True when the control takes the focus at all and is Usable().
    bool CanFocus() const;
    // Gives the control the focus (LostFocus of the old one, then GotFocus),
    // Qt's with it unless a LostFocus handler put it elsewhere. Raises core::RuntimeError 5 "Invalid procedure call or
    // argument" when CanFocus() is false.
    void SetFocus();
    bool HasFocus() const;

    std::function<void()> GotFocus;
    std::function<void()> LostFocus;
    // A character typed while the control has the focus (8 backspace,
    // 13 Enter, 27 Esc, else the character's code). The handler may change
    // the code, or set it to 0 to drop the key.
    std::function<void(int &keyAscii)> KeyPress;

protected:
    enum class Focus { Takes, Never };
    // Takes ownership of widget, which must already be a child of parent.widget.
    Control(ControlParent parent, const QString &name, QWidget *widget, Focus focus);
    // The widget as the kind the subclass made.
    template <class W>
    W *Qt() const
    {
        return static_cast<W *>(widget());
    }

private:
    friend class Window;

    Window &window_;
    Control *container_;
    QPointer<QWidget> widget_;
    QString name_;
    QString tag_;
    int tabIndex_;
    bool tabStop_;
    bool visible_ = true;
    Focus focus_;
};

// Calls an event handler when one is set.
template <class F, class... Args>
void Fire(const F &handler, Args &&...args)
{
    if (handler)
        handler(std::forward<Args>(args)...);
}

} // namespace forms
