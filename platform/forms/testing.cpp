/*
 * Plays the user for window tests, so that none of them waits on a dialog. The scripted classes
 * each install themselves as a seam when made, record and answer what the code shows, and put the
 * seam they replaced back when destroyed. The strict classes serve outside those scopes: they fail
 * the test and give an answer that lets the code go on. The actions on a control first check that
 * a user could reach it, then send it mouse events, keys or a new value.
 */
#include "platform/forms/testing.h"

#include "platform/forms/buttons.h"
#include "platform/forms/control.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/date_time_picker.h"
#include "platform/forms/list_view.h"
#include "platform/forms/show.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/text_box.h"

#include <QApplication>
#include <QDateEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTableView>
#include <QTimeEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

std::string Quoted(const QString &text) { return '"' + text.toStdString() + '"'; }

// The answer a box gets that the test did not expect: the one that most
// likely stops the action.
int RefusingAnswer(int buttonsAndIcon)
{
    // A box with Yes and No has no Cancel and gets No; a box with OK alone gets OK. first() needs
    // at least one answer in the list.
    const QList<int> offered = AnswersOffered(buttonsAndIcon);
    for (int answer : {VbCancel, VbNo})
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
        // The window is unloaded without being shown, so the call returns instead of waiting for a
        // user.
        window.Unload();
    }
};

class StrictDialogs : public CommonDialogSeam {
public:
    QString OpenFile(const FileDialogRequest &request) override { return Refuse("open file", request.title); }
    QString SaveFile(const FileDialogRequest &request) override { return Refuse("save file", request.title); }
    QString ChooseFolder(const QString &title, const QString &) override { return Refuse("choose folder", title); }
    bool OpenWebAddress(const QString &address) override
    {
        Refuse("web address", address);
        return false;
    }

private:
    // The empty path counts as a cancelled dialog; OpenWebAddress drops it and returns false.
    static QString Refuse(const char *kind, const QString &subject)
    {
        ADD_FAILURE() << kind << " dialog shown outside a ScriptedDialogs scope: " << Quoted(subject);
        return {};
    }
};

const char *NameOf(DialogKind kind)
{
    switch (kind) {
    case DialogKind::OpenFile: return "open file";
    case DialogKind::SaveFile: return "save file";
    case DialogKind::ChooseFolder: return "choose folder";
    case DialogKind::WebAddress: return "web address";
    }
    // Reached only by a value outside the enum. With no default above, the compiler can warn when
    // a new kind lacks its case.
    return "?";
}

// A left click at a point of the widget, as the mouse gives it.
void ClickAt(QWidget *widget, QPoint at)
{
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    // The second button argument is the state after the event, so the press holds the left button
    // and the release holds none. sendEvent runs the handlers before it returns, so a test can
    // check the outcome at once.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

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

// previous_ is the last member, so the lists are ready before the seam is installed. Nested scopes
// must end in the reverse order of their making, or a destroyed seam would be put back.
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
    // The masks split one number into icon and buttons: 0x24 gives icon 0x20 and buttons 0x4.
    // Other bits are not recorded, so a script cannot check them.
    const ShownBox shown{prompt, buttonsAndIcon & 0x70, buttonsAndIcon & 0x7, title};
    shown_.push_back(shown);
    if (next_ == expected_.size()) {
        ADD_FAILURE() << "unexpected message box: " << Quoted(prompt);
        return RefusingAnswer(buttonsAndIcon);
    }
    // The entry is used up before it is checked, so a box that differs does not shift the ones
    // after it, and the messages below count from 1.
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
    // The first match wins: of two scripts that fit one window, the one registered later does not
    // run.
    const auto entry = std::find_if(scripts_.begin(), scripts_.end(),
                                    [&](const Entry &e) { return e.matches(window); });
    if (entry == scripts_.end()) {
        ADD_FAILURE() << "unexpected modal window: " << window.Name().toStdString();
        window.Unload();
        return;
    }
    // Show returns without waiting for the window to close, so the modality is set here for the
    // time of the script and taken off at the end.
    window.setWindowModality(Qt::ApplicationModal);
    window.Show();
    // A copy: the script may register further scripts while it runs.
    const Script script = entry->script;
    // The window may be unloaded while it is shown or by the script, so both steps ask first. The
    // window object itself must outlive the script, since it is used again below.
    if (window.IsLoaded())
        script(window);
    if (window.IsLoaded() && !window.close())
        ADD_FAILURE() << "window " << window.Name().toStdString() << " refused to close after its script";
    window.setWindowModality(Qt::NonModal);
}

ScriptedDialogs::ScriptedDialogs(std::vector<ExpectedDialog> expected)
    : expected_(std::move(expected)), previous_(InstallCommonDialogSeam(this))
{
}

ScriptedDialogs::~ScriptedDialogs()
{
    InstallCommonDialogSeam(previous_);
    for (size_t i = next_; i < expected_.size(); ++i)
        ADD_FAILURE() << "expected " << NameOf(expected_[i].kind) << " dialog not shown";
}

void ScriptedDialogs::Expect(ExpectedDialog dialog) { expected_.push_back(std::move(dialog)); }

// A dialog of the wrong kind uses up its entry too. The pointer returned is into expected_, whose
// entries a later Expect can move, so the callers read it at once.
const ExpectedDialog *ScriptedDialogs::Next(const ShownDialog &shown)
{
    shown_.push_back(shown);
    const std::string subject = Quoted(shown.kind == DialogKind::WebAddress ? shown.address : shown.request.title);
    if (next_ == expected_.size()) {
        ADD_FAILURE() << "unexpected " << NameOf(shown.kind) << " dialog: " << subject;
        return nullptr;
    }
    const ExpectedDialog &want = expected_[next_++];
    if (want.kind != shown.kind) {
        ADD_FAILURE() << NameOf(shown.kind) << " dialog " << subject << " shown where the script expects a "
                      << NameOf(want.kind) << " dialog";
        return nullptr;
    }
    // The pairs hold references to want and shown, which both outlast the loop. A field that the
    // kind does not use is empty in shown, so a script that sets text for it fails the test.
    const std::pair<const std::optional<QString> &, const QString &> checks[] = {
        {want.title, shown.request.title},
        {want.filter, shown.request.filter},
        {want.defaultExt, shown.request.defaultExt},
        {want.address, shown.address},
    };
    for (const auto &[expected, actual] : checks)
        if (expected) {
            EXPECT_EQ(Quoted(actual), Quoted(*expected))
                << NameOf(shown.kind) << " dialog " << next_ << " of the script";
        }
    return &want;
}

QString ScriptedDialogs::OpenFile(const FileDialogRequest &request)
{
    const ExpectedDialog *want = Next({DialogKind::OpenFile, request, {}});
    return want ? want->answer : QString();
}

QString ScriptedDialogs::SaveFile(const FileDialogRequest &request)
{
    const ExpectedDialog *want = Next({DialogKind::SaveFile, request, {}});
    return want ? want->answer : QString();
}

QString ScriptedDialogs::ChooseFolder(const QString &title, const QString &initialDir)
{
    const ExpectedDialog *want = Next({DialogKind::ChooseFolder, {.title = title, .initialDir = initialDir}, {}});
    return want ? want->answer : QString();
}

bool ScriptedDialogs::OpenWebAddress(const QString &address)
{
    const ExpectedDialog *want = Next({DialogKind::WebAddress, {}, address});
    return want && want->opens;
}

void InstallStrictSeams()
{
    // Static, because the seams stay installed after this returns. A call inside a scripted scope
    // would put that scope's seam out of use.
    static StrictMessageBoxes boxes;
    static StrictModal modal;
    static StrictDialogs dialogs;
    InstallMessageBoxSeam(&boxes);
    InstallModalSeam(&modal);
    InstallCommonDialogSeam(&dialogs);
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
    // The upper-case code serves as the key: the letter a gives 0x41, which is Qt::Key_A, with the
    // text a. No Shift is sent, even for capitals. If a handler moves the focus, the keys after it
    // follow the focus.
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
    // These keys carry a control character as their text. Any other key goes without text, so Type
    // is the call for letters.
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

void SelectTab(TabStrip &strip, int tab)
{
    if (!Reachable(strip, "select a tab of"))
        return;
    // The bar would ignore a click on a disabled tab in silence, so the test is failed here. An
    // index outside the strip raises error 380 from TabEnabled.
    if (!strip.TabEnabled(tab)) {
        ADD_FAILURE() << "cannot select tab " << tab << " of " << strip.Name().toStdString() << ": it is disabled";
        return;
    }
    auto *bar = strip.widget()->findChild<QTabBar *>();
    // SetFocus is not called, as the click itself gives the strip the focus through the bar's
    // focus proxy.
    ClickAt(bar, bar->tabRect(tab).center());
}

void ClickItem(ListView &view, int row)
{
    if (!Reachable(view, "click an item of"))
        return;
    auto *tree = static_cast<QTreeWidget *>(view.widget());
    QTreeWidgetItem *item = tree->topLevelItem(row);
    if (!item) {
        ADD_FAILURE() << view.Name().toStdString() << " has no row " << row;
        return;
    }
    view.SetFocus();
    // Scrolling comes first, since a row out of view has its centre outside the viewport. The
    // click goes to the viewport because the rectangle is in its coordinates.
    tree->scrollToItem(item);
    ClickAt(tree->viewport(), tree->visualItemRect(item).center());
}

void DoubleClickItem(ListView &view, int row)
{
    ClickItem(view, row);
    auto *tree = static_cast<QTreeWidget *>(view.widget());
    // Looked up again, because handlers of the first click may have removed the row or moved the
    // focus.
    if (QTreeWidgetItem *item = tree->topLevelItem(row); item && view.HasFocus()) {
        QWidget *port = tree->viewport();
        const QPoint at = tree->visualItemRect(item).center();
        // Qt reports a double click as press, release, double click, release; ClickItem has sent
        // the first two.
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), QPointF(port->mapToGlobal(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(port->mapToGlobal(at)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(port, &twice);
        QApplication::sendEvent(port, &release);
    }
}

void ToggleCheck(ListView &view, int row)
{
    ClickItem(view, row);
    if (view.HasFocus())
        view.window().DeliverKey(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
}

void ClickRow(DataGrid &grid, int row)
{
    if (!Reachable(grid, "click a row of"))
        return;
    auto *view = static_cast<QTableView *>(grid.widget());
    // The cell in column 0 stands for the row, and index() gives an invalid one for a row the
    // model does not have.
    const QModelIndex cell = view->model()->index(row, 0);
    if (!cell.isValid()) {
        ADD_FAILURE() << grid.Name().toStdString() << " has no row " << row;
        return;
    }
    grid.SetFocus();
    view->scrollTo(cell);
    ClickAt(view->viewport(), view->visualRect(cell).center());
}

void PickDate(DatePicker &picker, const QDate &date)
{
    if (Reachable(picker, "pick a date in")) {
        picker.SetFocus();
        // The date is set on the Qt widget, so the change comes by the widget's own signal; a date
        // already shown gives none.
        static_cast<QDateEdit *>(picker.widget())->setDate(date);
    }
}

void PickTime(TimePicker &picker, const QTime &time)
{
    if (Reachable(picker, "pick a time in")) {
        picker.SetFocus();
        static_cast<QTimeEdit *>(picker.widget())->setTime(time);
    }
}

} // namespace forms::testing
