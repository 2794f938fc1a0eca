/*
 * Drives a sample window whose handlers append their names to a list, so the checks can compare
 * the order of events as well as the end state. Some tests call Load, Show and Unload directly,
 * others use helpers that act as the user would. Modal tests need a live ScriptedWindows scope,
 * since ShowModal runs the matching script while the window is up. Focus and key tests show the
 * window first, and some then clear the list to drop the events of showing. Assigning a control's
 * handler replaces the recording one, so that event leaves the list unless the new handler adds
 * it.
 */
#include "platform/forms/window.h"

#include "platform/core/runtime_error.h"
#include "platform/forms/help.h"
#include "platform/forms/sample_window_test.h"
#include "platform/forms/show.h"
#include "platform/forms/testing.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

TEST(WindowLifecycle, LoadRunsOnceAndUnloadRunsQueryUnloadThenUnload)
{
    SampleWindow w;
    w.Load();
    // A second Load on a loaded window must add no event, which the single "Load" in the list
    // below proves.
    w.Load();
    EXPECT_TRUE(w.IsLoaded());
    EXPECT_TRUE(w.Unload());
    EXPECT_FALSE(w.IsLoaded());
    // The number in QueryUnload tells who asks: 1 when code calls Unload, 0 when the user closes
    // the window.
    EXPECT_EQ(w.events, QStringList({"Load", "QueryUnload(1)", "Unload"}));
}

TEST(WindowLifecycle, UserClosingRunsTheUnloadEventsAndCancelKeepsTheWindow)
{
    SampleWindow w;
    w.Show();
    // A nonzero value makes the QueryUnload handler refuse, so close() returns false and Unload
    // does not run.
    w.cancelUnload = 1;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.IsLoaded());
    EXPECT_TRUE(w.isVisible());
    w.cancelUnload = 0;
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.IsLoaded());
    EXPECT_FALSE(w.isVisible());
    // The filter matches the substring, so it keeps QueryUnload and Unload but drops "Load". The
    // refused close left one QueryUnload, the accepted one a QueryUnload and an Unload.
    EXPECT_EQ(w.events.filter("Unload"), QStringList({"QueryUnload(0)", "QueryUnload(0)", "Unload"}));
}

TEST(WindowLifecycle, CaptionAndClientSizeInTwips)
{
    SampleWindow w;
    EXPECT_EQ(w.Caption(), "Sample");
    EXPECT_EQ(w.width(), 400);
    EXPECT_EQ(w.height(), 267);
}

// A window shows wide enough for a window manager's title bar to hold its
// caption whole: under openbox's default theme the caption below is cut at
// 342 pixels and whole at 360. A short caption leaves the width as set.
TEST(WindowLifecycle, ShowsWideEnoughForTheTitleBarToHoldItsCaption)
{
    SampleWindow w;
    w.Show();
    EXPECT_EQ(w.width(), 400);
    SampleWindow narrow;
    narrow.SetCaption(QStringLiteral("Restore Archiving Data - Black-Listed"));
    // At 15 twips to a pixel 4695 gives 313, below the 360 the caption needs. The assertion that
    // follows makes sure the width seen after Show comes from widening and not from the size set
    // here.
    narrow.SetClientSize(4695, 2175);
    ASSERT_EQ(narrow.width(), 313);
    narrow.Show();
    EXPECT_GE(narrow.width(), 360);
}

TEST(ModalScript, RunsAgainstTheShownWindowThenClosesItAsTheUserWould)
{
    ScriptedWindows windows;
    bool ran = false;
    // The script runs inside ShowModal, so its captures need to live until that call returns. Once
    // it ends, the window is closed as by the user, hence QueryUnload(0) below.
    windows.On<SampleWindow>([&](SampleWindow &w) {
        ran = true;
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.isModal());
        EXPECT_TRUE(w.txtUser.HasFocus());
        Type(w.txtUser, "abc");
    });
    SampleWindow w;
    ShowModal(w);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(w.IsLoaded());
    // The control still gives its text after the unload, so a caller can read what was entered
    // once ShowModal returns.
    EXPECT_EQ(w.txtUser.Text(), "abc");
    EXPECT_EQ(w.events.first(), "Load");
    EXPECT_EQ(w.events.last(), "Unload");
    EXPECT_TRUE(w.events.contains("QueryUnload(0)"));
    EXPECT_EQ(windows.Shown(), QStringList{"frmSample"});
}

TEST(ModalScript, ScriptByNameMayUnloadTheWindowItself)
{
    ScriptedWindows windows;
    // A script registered by name receives the base Window, so it looks its controls up by name
    // instead of through members.
    windows.On("frmSample", [](Window &w) {
        Click(Find<CommandButton>(w, "cmdOK"));
        w.Unload();
    });
    SampleWindow w;
    ShowModal(w);
    // A single QueryUnload(1) shows that a script's own Unload ends the modal run, with no second
    // close as the user.
    EXPECT_EQ(w.events.filter("Unload"), QStringList({"QueryUnload(1)", "Unload"}));
    EXPECT_TRUE(w.events.contains("cmdOK.Click"));
}

TEST(ModalScript, WindowWhoseLoadUnloadsItIsNotShown)
{
    class SelfClosing : public Window {
    public:
        SelfClosing() : Window("frmSelfClosing") {}
        // Unloading from within the load handler has to make ShowModal return without showing the
        // window. No script is registered, so showing it would fail the test as an unexpected
        // modal window.
        void Form_Load() override { Unload(); }
    };
    ScriptedWindows windows;
    SelfClosing w;
    ShowModal(w);
    EXPECT_TRUE(windows.Shown().isEmpty());
    EXPECT_FALSE(w.isVisible());
}

TEST(ModalScript, UnexpectedModalWindowFailsAndIsClosed)
{
    // Declared outside the checked statement, so that the window outlives the scope and its
    // unloaded state can still be read. The scope itself ends with the block, which leaves none
    // for the last ShowModal.
    SampleWindow w;
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedWindows windows;
            ShowModal(w);
        },
        "unexpected modal window: frmSample");
    EXPECT_FALSE(w.IsLoaded());
    EXPECT_NONFATAL_FAILURE(ShowModal(w), "outside a ScriptedWindows scope");
}

TEST(ModalScript, NestedModalWindowsRunTheirOwnScripts)
{
    ScriptedWindows windows;
    SampleWindow inner;
    // The inner ShowModal runs while the outer script is still on the stack, so the scope has to
    // find a script for the second window before the first has finished. Shown lists them in the
    // order they opened.
    windows.On("frmOuter", [&](Window &) { ShowModal(inner); });
    windows.On<SampleWindow>([](SampleWindow &w) { Type(w.txtUser, "in"); });
    class Outer : public Window {
    public:
        Outer() : Window("frmOuter") {}
    } outer;
    ShowModal(outer);
    EXPECT_EQ(windows.Shown(), QStringList({"frmOuter", "frmSample"}));
    EXPECT_EQ(inner.txtUser.Text(), "in");
}

TEST(Focus, ShowGivesTheFocusToTheFirstControlInTabOrder)
{
    SampleWindow w;
    // With the first control disabled, the focus must land on the next one directly. The event
    // list would show a detour through txtUser.
    w.txtUser.SetEnabled(false);
    w.Show();
    EXPECT_EQ(w.ActiveControl(), &w.txtPassword);
    EXPECT_EQ(w.events, QStringList({"Load", "txtPassword.GotFocus"}));
}

TEST(Focus, MovesFireLostFocusOfTheOldThenGotFocusOfTheNew)
{
    SampleWindow w;
    w.Show();
    w.events.clear();
    FocusTo(w.txtPassword);
    PressKey(w, Qt::Key_Tab);
    // Shift+Tab can arrive as Tab with the shift modifier or, as Qt reports it, as Backtab. Both
    // must step back: the first goes from txtInFrame to txtPassword, the second on to txtUser.
    PressKey(w, Qt::Key_Tab, Qt::ShiftModifier);
    PressKey(w, Qt::Key_Backtab);
    EXPECT_EQ(w.events, QStringList({"txtUser.LostFocus", "txtPassword.GotFocus", "txtPassword.LostFocus",
                                     "txtInFrame.GotFocus", "txtInFrame.LostFocus", "txtPassword.GotFocus",
                                     "txtPassword.LostFocus", "txtUser.GotFocus"}));
}

TEST(Focus, TabFollowsTabIndexAndSkipsWhatCannotTakeTheFocus)
{
    SampleWindow w;
    w.Show();
    w.cmdCancel.SetTabIndex(-1); // first
    w.txtPassword.SetVisible(false);
    w.Frame1.SetVisible(false);
    // Three controls are now out of reach: txtPassword is hidden, txtInFrame sits in a hidden
    // frame and cmdOK is no tab stop. From txtUser, Tab wraps to cmdCancel, then goes to txtUser
    // and back to cmdCancel.
    w.cmdOK.SetTabStop(false);
    QStringList order;
    for (int i = 0; i < 3; ++i) {
        PressKey(w, Qt::Key_Tab);
        order << w.ActiveControl()->Name();
    }
    EXPECT_EQ(order, QStringList({"cmdCancel", "txtUser", "cmdCancel"}));
}

TEST(Focus, MessageBoxDoesNotMoveTheFocus)
{
    SampleWindow w;
    w.Show();
    // This replaces the recording handler, so txtUser.LostFocus is missing from the expected list.
    // A message box that took the focus and gave it back would add events of its own.
    w.txtUser.LostFocus = [] { MsgBox("System will not allow ' in the entry!", VbExclamation); };
    ScriptedMessageBoxes boxes{{{.text = "System will not allow ' in the entry!"}}};
    w.events.clear();
    FocusTo(w.txtPassword);
    EXPECT_EQ(w.events, QStringList({"txtPassword.GotFocus"}));
    EXPECT_EQ(w.ActiveControl(), &w.txtPassword);
}

TEST(Focus, LostFocusHandlerThatKeepsTheFocusStopsTheMove)
{
    SampleWindow w;
    w.Show();
    w.txtUser.LostFocus = [&] {
        w.events << "txtUser.LostFocus";
        // Taking the focus back inside LostFocus cancels the move under way: cmdOK gets neither
        // the focus nor the click, and txtUser reports GotFocus again.
        w.txtUser.SetFocus();
    };
    w.events.clear();
    Click(w.cmdOK);
    EXPECT_EQ(w.events, QStringList({"txtUser.LostFocus", "txtUser.GotFocus"}));
    EXPECT_EQ(w.ActiveControl(), &w.txtUser);
}

TEST(Focus, SetFocusWhereTheUserCouldNotRaisesError5)
{
    struct Case {
        const char *name;
        std::function<void(SampleWindow &)> arrange;
        // The lambdas spell out their Control & return type because a deduced one would drop the
        // reference and return a copy.
        std::function<Control &(SampleWindow &)> target;
    };
    const Case cases[] = {
        {"disabled", [](SampleWindow &w) { w.txtPassword.SetEnabled(false); },
         [](SampleWindow &w) -> Control & { return w.txtPassword; }},
        {"hidden", [](SampleWindow &w) { w.txtPassword.SetVisible(false); },
         [](SampleWindow &w) -> Control & { return w.txtPassword; }},
        {"in a hidden frame", [](SampleWindow &w) { w.Frame1.SetVisible(false); },
         [](SampleWindow &w) -> Control & { return w.txtInFrame; }},
        {"in a disabled frame", [](SampleWindow &w) { w.Frame1.SetEnabled(false); },
         [](SampleWindow &w) -> Control & { return w.txtInFrame; }},
        {"a label", [](SampleWindow &) {}, [](SampleWindow &w) -> Control & { return w.lblHelp; }},
    };
    for (const Case &c : cases) {
        // A fresh window per case keeps one case's disabled or hidden control from affecting the
        // next.
        SampleWindow w;
        w.Show();
        c.arrange(w);
        try {
            c.target(w).SetFocus();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), 5) << c.name;
            EXPECT_EQ(e.Description(), "Invalid procedure call or argument") << c.name;
        }
        // The refused call must also leave the focus where Show put it.
        EXPECT_EQ(w.ActiveControl(), &w.txtUser) << c.name;
    }
}

TEST(Focus, UserActionsOnUnreachableControlsFail)
{
    SampleWindow w;
    w.Show();
    // The user helpers report a test failure instead of acting on a control the user could not
    // reach, so a test cannot pass by way of an impossible click.
    w.cmdOK.SetEnabled(false);
    EXPECT_NONFATAL_FAILURE(Click(w.cmdOK), "cannot click cmdOK");
    EXPECT_FALSE(w.events.contains("cmdOK.Click"));
    w.txtPassword.SetVisible(false);
    EXPECT_NONFATAL_FAILURE(Type(w.txtPassword, "x"), "cannot type into txtPassword");
    EXPECT_EQ(w.txtPassword.Text(), "");
}

TEST(Keys, EnterAndEscPressTheDefaultAndCancelButtons)
{
    SampleWindow w;
    w.Show();
    int enterSeen = 0;
    // Counts character 13, the carriage return of Enter. It must stay at 0 here, as the default
    // button takes the key before the text box sees a KeyPress.
    w.txtUser.KeyPress = [&](int &key) { enterSeen += key == 13; };
    PressKey(w, Qt::Key_Return);
    PressKey(w, Qt::Key_Escape);
    FocusTo(w.cmdCancel);
    PressKey(w, Qt::Key_Return); // on a button, Enter presses that button
    EXPECT_EQ(w.events.filter("Click"), QStringList({"cmdOK.Click", "cmdCancel.Click", "cmdCancel.Click"}));
    EXPECT_EQ(enterSeen, 0);
}

TEST(Keys, EnterWithoutAnUsableDefaultButtonReachesKeyPress)
{
    SampleWindow w;
    w.Show();
    w.cmdOK.SetEnabled(false);
    int enterSeen = 0;
    // With the default button disabled nothing takes Enter, so the focused text box receives it as
    // character 13 exactly once.
    w.txtUser.KeyPress = [&](int &key) { enterSeen += key == 13; };
    PressKey(w, Qt::Key_Return);
    EXPECT_EQ(enterSeen, 1);
    EXPECT_FALSE(w.events.contains("cmdOK.Click"));
}

TEST(Keys, F1OpensTheHelpAndKeyPreviewSeesKeysFirst)
{
    class Previewing : public SampleWindow {
    public:
        Previewing() { SetKeyPreview(true); }
        void Form_KeyDown(int &keyCode, Qt::KeyboardModifiers) override
        {
            // The key code is passed by reference, and setting it to 0 swallows the key: Escape no
            // longer presses the cancel button. F1 is left alone and goes on to the help.
            if (keyCode == Qt::Key_Escape)
                keyCode = 0;
        }
    } w;
    int helps = 0;
    SetHelpHandler([&] { ++helps; });
    w.Show();
    PressKey(w, Qt::Key_F1);
    PressKey(w, Qt::Key_Escape);
    // The handler refers to the local counter and is not owned by the window, so it is removed
    // before the counter goes out of scope.
    SetHelpHandler(nullptr);
    EXPECT_EQ(helps, 1);
    EXPECT_FALSE(w.events.contains("cmdCancel.Click"));
}

// F1 without a help file to open says so.
TEST(Keys, F1WithoutAHelpFileSaysSo)
{
    SampleWindow w;
    w.Show();
    const QString missing = QDir::temp().filePath(QStringLiteral("no-such-folder/calvanehelp.chm"));
    const struct {
        const char *what;
        QString file, message;
    } cases[] = {
        {"none named", QString(), QStringLiteral("No help file is installed.")},
        {"not there", missing,
         QStringLiteral("No help file is installed (") + QDir::toNativeSeparators(missing) + QStringLiteral(").")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetHelpFile(c.file);
        // The scripted box names the expected text, button and icon, and is renewed for each case
        // so that one answer matches one F1.
        ScriptedMessageBoxes boxes({{c.message, VbOK, VbInformation}});
        PressKey(w, Qt::Key_F1);
    }
    // The help file is set outside the window, so it is cleared again for the tests that follow.
    SetHelpFile(QString());
}

TEST(Keys, RealKeyEventsOnTheWidgetGoThroughTheSameRules)
{
    SampleWindow w;
    w.Show();
    // The handler changes the character in place, and the text box inserts the changed one: 'a'
    // becomes 'A'.
    w.txtUser.KeyPress = [](int &key) { key = QChar(key).toUpper().unicode(); };
    for (QChar c : QString("ab")) {
        // Qt's letter key codes equal the upper-case characters, while the text carries what was
        // typed. For 'a' the key is that of 'A' and the text is "a".
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w.txtUser.widget(), &press);
    }
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w.txtUser.widget(), &tab);
    EXPECT_EQ(w.txtUser.Text(), "AB");
    EXPECT_EQ(w.ActiveControl(), &w.txtPassword);
}

TEST(Geometry, PositionsAreInTwipsRoundedToWholePixels)
{
    SampleWindow w;
    EXPECT_EQ(w.txtUser.widget()->geometry(), QRect(16, 32, 127, 28));
    EXPECT_EQ(w.txtUser.Left(), 240);
    EXPECT_EQ(w.txtUser.Width(), 1905);
    // 8346 / 15 is 556.4, which rounds to 556 pixels and reads back as 8340. The top below rounds
    // up: 2817 / 15 is 187.8, so 188 pixels or 2820 twips.
    w.txtUser.SetLeft(8346);
    EXPECT_EQ(w.txtUser.Left(), 8340);
    w.txtUser.SetTop(2817);
    EXPECT_EQ(w.txtUser.Top(), 2820);
}

TEST(Geometry, ControlMadeAfterTheWindowIsShownIsVisibleAndLastInTabOrder)
{
    SampleWindow w;
    w.Show();
    // Declared after the window, so it is destroyed before the window it belongs to.
    CommandButton late(w, "cmdLate", "Late");
    EXPECT_TRUE(late.widget()->isVisible());
    FocusTo(w.cmdCancel);
    PressKey(w, Qt::Key_Tab);
    EXPECT_EQ(w.ActiveControl(), &late);
}

TEST(Labels, CaptionIsPlainText)
{
    SampleWindow w;
    EXPECT_EQ(w.lblHelp.Caption(), "Press <F1> For Help");
    // In QLabel's default automatic mode, a caption with something like a tag in it may be taken
    // for rich text. Plain text keeps "<F1>" as written.
    EXPECT_EQ(static_cast<QLabel *>(w.lblHelp.widget())->textFormat(), Qt::PlainText);
}

} // namespace
} // namespace forms::testing
