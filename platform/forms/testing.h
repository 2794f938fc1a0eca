#pragma once

// Test doubles and user actions for window tests. Link calvane_forms_testing;
// GUI tests (calvane_test ... GUI) get it with their main().

#include "platform/forms/common_dialog.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/seam.h"
#include "platform/forms/window.h"

#include <QDate>
#include <QTime>

#include <QString>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <typeinfo>
#include <vector>

// Test failures show QStrings (and lists of them) as text.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace forms {
class CommandButton;
class Control;
class DataGrid;
class DatePicker;
class ListView;
class TabStrip;
class TimePicker;
}

namespace forms::testing {

// A box the test expects, in order, and the answer the user gives. Unset
// icon, buttons and title are not checked.
struct ExpectedBox {
    QString text;
    int answer = VbOK;
    std::optional<int> icon = std::nullopt;    // VbCritical, VbQuestion, VbExclamation, VbInformation, or 0
    std::optional<int> buttons = std::nullopt; // VbOKOnly, VbOKCancel, VbYesNoCancel, VbYesNo
    std::optional<QString> title = std::nullopt;
};

struct ShownBox {
    QString text;
    int icon;
    int buttons;
    QString title;
};

// Answers every message box shown while it lives, from its list. A box that
// differs from the next expected one, a box beyond the list, or an answer
// the box does not offer fails the test; a box that was not expected is
// answered Cancel, No or OK (the first of these it offers). Boxes still
// expected when the scope ends fail the test.
class ScriptedMessageBoxes : public MessageBoxSeam {
public:
    explicit ScriptedMessageBoxes(std::vector<ExpectedBox> expected = {});
    ~ScriptedMessageBoxes() override;
    ScriptedMessageBoxes(const ScriptedMessageBoxes &) = delete;
    ScriptedMessageBoxes &operator=(const ScriptedMessageBoxes &) = delete;

    void Expect(ExpectedBox box);
    // Every box shown, expected or not, in order.
    const std::vector<ShownBox> &Shown() const { return shown_; }

    int Show(const QString &prompt, int buttonsAndIcon, const QString &title) override;

private:
    std::vector<ExpectedBox> expected_;
    size_t next_ = 0;
    std::vector<ShownBox> shown_;
    MessageBoxSeam *previous_;
};

// Runs a script against each window shown modally while it lives, instead
// of a nested event loop: the window is loaded and shown (for real, on the
// offscreen platform), the script runs, and when it returns the window is
// closed as the user closes it, unless the script unloaded it. A modal show
// with no script fails the test and closes the window.
class ScriptedWindows : public ModalSeam {
public:
    using Script = std::function<void(Window &)>;

    ScriptedWindows();
    ~ScriptedWindows() override;
    ScriptedWindows(const ScriptedWindows &) = delete;
    ScriptedWindows &operator=(const ScriptedWindows &) = delete;

    // The script for every modal show of the window of this name.
    void On(const QString &windowName, Script script);
    // The script for every modal show of a window of class W.
    template <class W>
    void On(std::function<void(W &)> script)
    {
        scripts_.push_back({[](Window &w) { return dynamic_cast<W *>(&w) != nullptr; },
                            [script](Window &w) { script(static_cast<W &>(w)); }});
    }

    // The names of the windows shown modally, in order.
    const QStringList &Shown() const { return shown_; }

    void Run(Window &window, QWidget *owner) override;

private:
    struct Entry {
        std::function<bool(Window &)> matches;
        Script script;
    };
    std::vector<Entry> scripts_;
    QStringList shown_;
    ModalSeam *previous_;
};

enum class DialogKind { OpenFile, SaveFile, ChooseFolder, WebAddress };

// A common dialog the test expects, in order, and what the user does with
// it. Unset fields are not checked.
struct ExpectedDialog {
    DialogKind kind;
    QString answer = {}; // the path chosen; "" cancels
    std::optional<QString> title = std::nullopt;
    std::optional<QString> filter = std::nullopt;
    std::optional<QString> defaultExt = std::nullopt;
    std::optional<QString> address = std::nullopt; // WebAddress
    bool opens = true;                             // WebAddress: the browser took it
};

struct ShownDialog {
    DialogKind kind;
    FileDialogRequest request; // ChooseFolder: title and initialDir only
    QString address;           // WebAddress only
};

// Answers every common dialog shown while it lives, from its list, as
// ScriptedMessageBoxes answers boxes: a dialog of another kind or with
// other details than the next expected one, or one beyond the list, fails
// the test (and is cancelled); dialogs still expected when the scope ends
// fail it too.
class ScriptedDialogs : public CommonDialogSeam {
public:
    explicit ScriptedDialogs(std::vector<ExpectedDialog> expected = {});
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    void Expect(ExpectedDialog dialog);
    const std::vector<ShownDialog> &Shown() const { return shown_; }

    QString OpenFile(const FileDialogRequest &request) override;
    QString SaveFile(const FileDialogRequest &request) override;
    QString ChooseFolder(const QString &title, const QString &initialDir) override;
    bool OpenWebAddress(const QString &address) override;

private:
    // The expected entry this dialog matches, or nullptr after a failure.
    const ExpectedDialog *Next(const ShownDialog &shown);

    std::vector<ExpectedDialog> expected_;
    size_t next_ = 0;
    std::vector<ShownDialog> shown_;
    CommonDialogSeam *previous_;
};

// Puts every box, common dialog and modal window shown outside a scripted
// scope down as a test failure, so that no test waits on a dialog. The GUI
// test main installs these for the whole run.
void InstallStrictSeams();

// The control of this name and class on the window; fails the test and
// throws std::logic_error when there is none.
Control &FindControl(Window &window, const QString &name);
template <class C>
C &Find(Window &window, const QString &name)
{
    auto *control = dynamic_cast<C *>(&FindControl(window, name));
    if (!control)
        throw std::logic_error("control " + name.toStdString() + " is not a " + typeid(C).name());
    return *control;
}

// User actions. Each one fails the test (and does nothing) when a user
// could not do it: the control hidden, disabled or in a hidden frame.

// Moves the focus to the control as a click or Tab would: LostFocus of the
// old control, then GotFocus of the new.
void FocusTo(Control &control);
// Focuses the control, then types each character as a key press (KeyPress,
// then the text changes and Change fires, within MaxLength).
void Type(Control &control, const QString &text);
// Focuses the button as a click does and, when the focus stayed on it
// (a LostFocus handler may take it elsewhere), fires its Click.
void Click(CommandButton &button);
// Presses a key on the window, to the control that has the focus:
// Qt::Key_Return, Qt::Key_Escape, Qt::Key_F1, Qt::Key_Tab, ...
void PressKey(Window &window, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Clicks a tab of the strip with the mouse; a disabled tab fails the test.
void SelectTab(TabStrip &strip, int tab);
// Clicks a row of the list view with the mouse.
void ClickItem(ListView &view, int row);
// Double-clicks a row of the list view with the mouse.
void DoubleClickItem(ListView &view, int row);
// Clicks the row, then presses Space, which turns its check box over.
void ToggleCheck(ListView &view, int row);
// Clicks a row of the grid with the mouse.
void ClickRow(DataGrid &grid, int row);
// Focuses the picker and picks the date or time, as the calendar or the
// arrows do.
void PickDate(DatePicker &picker, const QDate &date);
void PickTime(TimePicker &picker, const QTime &time);

// Every control of the window whose caption does not fit it at the
// window's font, one line each: "name: "caption" needs W x H px, has W x H
// px". Looked at: labels (wrapped within their width with WordWrap, at the
// grown size with AutoSize), command buttons, check boxes and option
// buttons (with the wrap they show), frame titles and the tabs of tab
// strips. Deterministic on the offscreen platform; fails the test when the
// default face (forms/font.h) is not installed. Hidden controls count too,
// as a window shows each of them at some time.
QStringList CaptionsThatDoNotFit(const Window &window);

} // namespace forms::testing
