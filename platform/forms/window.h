#pragma once

#include <QWidget>
#include <vector>

namespace forms {

class CommandButton;
class Control;
class TabStrip;

// How a window came to be unloaded, as Form_QueryUnload sees it.
inline constexpr int VbFormControlMenu = 0; // the user closed it
inline constexpr int VbFormCode = 1;        // code called Unload()

// The base of every desk window: derive one class per window, hold its
// controls as members (constructed with *this, or with one of its frames),
// and override the Form_ events it handles.
//
// Lifecycle: not loaded -> Load() -> loaded (hidden) -> Show() -> shown;
// Unload(), or the user closing it, runs Form_QueryUnload and Form_Unload
// and, unless either cancels, hides it and makes it not loaded again. The
// controls keep their values; a window that must start afresh is made anew.
//
// Every window, and so every control on it, takes the desk's default font
// (forms/font.h) unless code sets another.
//
// The window keeps the event order of its controls' focus (see Control), but
// Qt's focus is the one truth: a control that takes Qt's focus (a click, an
// accelerator, a window activated) takes the window's, and a move made by
// code or a handler moves Qt's. Tab and Shift+Tab move it in tab order,
// Enter and Esc press the default and cancel buttons, F1 opens the help
// (forms/help.h). A click into a window that is not active activates it,
// also where no window manager does.
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(const QString &name);
    ~Window() override;

    QString Name() const { return objectName(); }
    QString Caption() const;
    void SetCaption(const QString &caption);
    void SetClientSize(int widthTwips, int heightTwips);

    bool IsLoaded() const { return loaded_; }
    // Runs Form_Load once, unless loaded already.
    void Load();
    // Loads when needed, then shows the window; the first control in tab
    // order that can take the focus gets it when no control has it yet.
    void Show();
    void Hide();
    // Returns false when Form_QueryUnload or Form_Unload cancelled.
    bool Unload();

    // The control that holds the logical focus, or nullptr.
    Control *ActiveControl() const { return active_; }
    const std::vector<Control *> &Controls() const { return controls_; }

    // Enter presses the default button unless the focus is on another button;
    // Esc presses the cancel button. nullptr removes the role.
    void SetDefaultButton(CommandButton *button) { defaultButton_ = button; }
    void SetCancelButton(CommandButton *button) { cancelButton_ = button; }
    // With key preview the window sees every key first (Form_KeyDown).
    void SetKeyPreview(bool preview) { keyPreview_ = preview; }

    // Moves the logical focus to the next (or previous) control in tab order
    // that can take it, as Tab and Shift+Tab do.
    void FocusNext(bool forward = true) { StepFocus(forward, Qt::OtherFocusReason); }

    // Handles a key as if pressed while this window is active: the window's
    // own keys first, then the focused control's KeyPress, then the widget.
    // Test helpers and the widgets' key events both come through here.
    void DeliverKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text);

signals:
    // The window has been unloaded.
    void Unloaded();

protected:
    virtual void Form_Load() {}
    // cancel starts 0; set it non-zero to keep the window loaded.
    virtual void Form_QueryUnload(int & /*cancel*/, int /*unloadMode*/) {}
    virtual void Form_Unload(int & /*cancel*/) {}
    // Only with key preview; keyCode is a Qt::Key, set it to 0 to eat the key.
    virtual void Form_KeyDown(int & /*keyCode*/, Qt::KeyboardModifiers /*shift*/) {}

    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class Control;
    void Attach(Control *control);
    void Detach(Control *control);
    void MoveFocus(Control *target, Qt::FocusReason reason = Qt::OtherFocusReason);
    void StepFocus(bool forward, Qt::FocusReason reason);
    // The control after `from` in tab order that can take the focus, or
    // nullptr when there is no other.
    Control *NextInTabOrder(Control *from, bool forward) const;
    // Takes the focus to the control that holds Qt's focus widget now.
    void FollowQtFocus(QWidget *now);
    Control *ControlOf(QObject *widget) const;
    TabStrip *StripOf(Control *control) const;
    // The control the widget is, or is part of, on this window.
    Control *ControlHolding(QObject *widget) const;
    bool PressButton(CommandButton *button);

    std::vector<Control *> controls_;
    Control *active_ = nullptr;
    CommandButton *defaultButton_ = nullptr;
    CommandButton *cancelButton_ = nullptr;
    unsigned focusMoves_ = 0;
    // Set while a move runs the old control's LostFocus: Qt's focus changes
    // then (a message box, a handler's SetFocus) are the handler's.
    int losingFocus_ = 0;
    // The control whose Qt focus came by a click that Qt delivers next, and
    // the text box whose click is swallowed because a handler filled it
    // while the focus moved there.
    QObject *clickedInto_ = nullptr;
    QObject *swallowClick_ = nullptr;
    int unloadMode_ = VbFormControlMenu;
    bool loaded_ = false;
    bool keyPreview_ = false;
    bool delivering_ = false;
};

} // namespace forms
