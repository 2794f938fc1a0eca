#include "forms/testing.h"

#include "forms/buttons.h"
#include "forms/control.h"
#include "forms/show.h"
#include "forms/text_box.h"

#include <gtest/gtest.h>

namespace forms::testing {
namespace {

std::string Quoted(const QString &text) { return '"' + text.toStdString() + '"'; }

// The answer a box gets that the test did not expect: the one that most
// likely stops the action.
int RefusingAnswer(int buttonsAndIcon)
{
    const QList<int> offered = AnswersOffered(buttonsAndIcon);
    for (int answer : {vbCancel, vbNo})
        if (offered.contains(answer))
            return answer;
    return offered.first();
}

class StrictMessageBoxes : public MessageBoxSeam {
public:
    int Show(const QString &prompt, int buttonsAndIcon, const QString &) override
    {
        ADD_FAILURE() << "message box shown outside a ScriptedMessageBoxes scope: " << Quoted(prompt);
        return RefusingAnswer(buttonsAndIcon);
    }
};

class StrictModal : public ModalSeam {
public:
    void Run(Window &window, QWidget *) override
    {
        ADD_FAILURE() << "window " << window.Name().toStdString() << " shown modally outside a ScriptedWindows scope";
        window.Unload();
    }
};

// Fails the test unless a user could reach the control now.
bool Reachable(const Control &control, const char *action)
{
    if (control.CanFocus() && control.window().isVisible())
        return true;
    ADD_FAILURE() << "cannot " << action << ' ' << control.Name().toStdString()
                  << ": it, its frame or its window is hidden or disabled";
    return false;
}

} // namespace

ScriptedMessageBoxes::ScriptedMessageBoxes(std::vector<ExpectedBox> expected)
    : expected_(std::move(expected)), previous_(InstallMessageBoxSeam(this))
{
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    InstallMessageBoxSeam(previous_);
    for (size_t i = next_; i < expected_.size(); ++i)
        ADD_FAILURE() << "expected message box not shown: " << Quoted(expected_[i].text);
}

void ScriptedMessageBoxes::Expect(ExpectedBox box) { expected_.push_back(std::move(box)); }

int ScriptedMessageBoxes::Show(const QString &prompt, int buttonsAndIcon, const QString &title)
{
    const ShownBox shown{prompt, buttonsAndIcon & 0x70, buttonsAndIcon & 0x7, title};
    shown_.push_back(shown);
    if (next_ == expected_.size()) {
        ADD_FAILURE() << "unexpected message box: " << Quoted(prompt);
        return RefusingAnswer(buttonsAndIcon);
    }
    const ExpectedBox &want = expected_[next_++];
    EXPECT_EQ(Quoted(shown.text), Quoted(want.text)) << "message box " << next_ << " of the script";
    if (want.icon) {
        EXPECT_EQ(shown.icon, *want.icon) << "icon of " << Quoted(prompt);
    }
    if (want.buttons) {
        EXPECT_EQ(shown.buttons, *want.buttons) << "buttons of " << Quoted(prompt);
    }
    if (want.title) {
        EXPECT_EQ(Quoted(shown.title), Quoted(*want.title)) << "title of " << Quoted(prompt);
    }
    if (!AnswersOffered(buttonsAndIcon).contains(want.answer)) {
        ADD_FAILURE() << "the script answers " << want.answer << " to " << Quoted(prompt)
                      << ", which does not offer it";
        return RefusingAnswer(buttonsAndIcon);
    }
    return want.answer;
}

ScriptedWindows::ScriptedWindows() : previous_(InstallModalSeam(this)) {}

ScriptedWindows::~ScriptedWindows() { InstallModalSeam(previous_); }

void ScriptedWindows::On(const QString &windowName, Script script)
{
    scripts_.push_back({[windowName](Window &w) { return w.Name() == windowName; }, std::move(script)});
}

void ScriptedWindows::Run(Window &window, QWidget *)
{
    shown_.push_back(window.Name());
    const auto entry = std::find_if(scripts_.begin(), scripts_.end(), [&](const Entry &e) { return e.matches(window); });
    if (entry == scripts_.end()) {
        ADD_FAILURE() << "unexpected modal window: " << window.Name().toStdString();
        window.Unload();
        return;
    }
    window.setWindowModality(Qt::ApplicationModal);
    window.Show();
    // A copy: the script may register further scripts while it runs.
    const Script script = entry->script;
    if (window.IsLoaded())
        script(window);
    if (window.IsLoaded() && !window.close())
        ADD_FAILURE() << "window " << window.Name().toStdString() << " refused to close after its script";
    window.setWindowModality(Qt::NonModal);
}

void InstallStrictSeams()
{
    static StrictMessageBoxes boxes;
    static StrictModal modal;
    InstallMessageBoxSeam(&boxes);
    InstallModalSeam(&modal);
}

Control &FindControl(Window &window, const QString &name)
{
    for (Control *c : window.Controls())
        if (c->Name() == name)
            return *c;
    ADD_FAILURE() << "window " << window.Name().toStdString() << " has no control " << name.toStdString();
    throw std::logic_error("no control " + name.toStdString());
}

void FocusTo(Control &control)
{
    if (Reachable(control, "focus"))
        control.SetFocus();
}

void Type(Control &control, const QString &text)
{
    if (!Reachable(control, "type into"))
        return;
    control.SetFocus();
    for (QChar c : text)
        control.window().DeliverKey(QChar(c).toUpper().unicode(), Qt::NoModifier, QString(c));
}

void Click(CommandButton &button)
{
    if (!Reachable(button, "click"))
        return;
    button.SetFocus();
    if (button.HasFocus())
        Fire(button.Click);
}

void PressKey(Window &window, int qtKey, Qt::KeyboardModifiers modifiers)
{
    QString text;
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: text = "\r"; break;
    case Qt::Key_Escape: text = QString(QChar(27)); break;
    case Qt::Key_Backspace: text = "\b"; break;
    default: break;
    }
    window.DeliverKey(qtKey, modifiers, text);
}

} // namespace forms::testing
