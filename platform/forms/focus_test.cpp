// The window's focus and Qt's are one: what Qt shows focused gets the keys.

#include "platform/forms/sample_window_test.h"
#include "platform/forms/seam.h"
#include "platform/forms/show.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/testing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

// Qt has a focus widget only in an active window, so the tests wait for the activation first. A
// failed wait ends this helper alone: the test that called it goes on with the failure recorded.
void ShowActive(Window &w)
{
    w.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// A mouse click, a shortcut focus and a plain setFocus must look alike to the window: one
// LostFocus, then one GotFocus, and the keys go to the box entered.
TEST(QtFocus, WhereverQtPutsTheFocusTheWindowsFollowsInOrder)
{
    struct Case {
        const char *how;
        std::function<void(SampleWindow &)> move;
    };
    const Case cases[] = {
        {"a click", [](SampleWindow &w) { QTest::mouseClick(w.txtPassword.widget(), Qt::LeftButton); }},
        {"an accelerator", [](SampleWindow &w) { w.txtPassword.widget()->setFocus(Qt::ShortcutFocusReason); }},
        {"Qt itself", [](SampleWindow &w) { w.txtPassword.widget()->setFocus(Qt::OtherFocusReason); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        SampleWindow w;
        ShowActive(w);
        // Drops what was recorded while the window was shown, so the exact list below holds the
        // events of the move only.
        w.events.clear();
        c.move(w);
        EXPECT_EQ(w.ActiveControl(), &w.txtPassword);
        EXPECT_EQ(w.events, QStringList({"txtUser.LostFocus", "txtPassword.GotFocus"}));
        // The keys go to whatever Qt holds focused, not to a named box, so a window and a Qt that
        // disagree fail here.
        QTest::keyClicks(QApplication::focusWidget(), "ab");
        EXPECT_EQ(w.txtPassword.Text(), "ab");
        EXPECT_EQ(w.txtUser.Text(), "");
    }
}

// LostFocus runs while the focus is on its way to the password box. Whether the handler sends it
// back or on to the cancel button, the active control and Qt's focus widget must both end there,
// and the password box must not report GotFocus.
TEST(QtFocus, AHandlerThatRefusesOrMovesTheFocusTakesQtsWithIt)
{
    struct Case {
        const char *handler;
        // A function and not a reference, because each case gets a window of its own.
        Control &(*to)(SampleWindow &);
    };
    const Case cases[] = {
        {"refuses", [](SampleWindow &w) -> Control & { return w.txtUser; }},
        {"moves it on", [](SampleWindow &w) -> Control & { return w.cmdCancel; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handler);
        SampleWindow w;
        ShowActive(w);
        Control &to = c.to(w);
        w.txtUser.LostFocus = [&] {
            MsgBox("Invalid Entry!", VbExclamation);
            to.SetFocus();
        };
        // Has to be in place before the click, as the handler calls MsgBox while the click is
        // being handled.
        ScriptedMessageBoxes boxes{{{.text = "Invalid Entry!"}}};
        QTest::mouseClick(w.txtPassword.widget(), Qt::LeftButton);
        EXPECT_EQ(w.ActiveControl(), &to);
        EXPECT_EQ(QApplication::focusWidget(), to.widget());
        EXPECT_FALSE(w.events.contains("txtPassword.GotFocus"));
    }
}

// Here the window and Qt differ on purpose: the window counts the disabled box as active and
// reports GotFocus for it, while Qt gives no focus to a disabled widget and is left with none.
TEST(QtFocus, ABoxAHandlerDisablesOnTheWayInLeavesNoCaretBehind)
{
    SampleWindow w;
    ShowActive(w);
    w.txtUser.LostFocus = [&] {
        // The assignment replaces the handler that recorded the event, so this one records it
        // itself.
        w.events << "txtUser.LostFocus";
        w.txtPassword.SetEnabled(false);
    };
    w.events.clear();
    QTest::mouseClick(w.txtPassword.widget(), Qt::LeftButton);
    EXPECT_EQ(w.ActiveControl(), &w.txtPassword);
    EXPECT_EQ(w.events, QStringList({"txtUser.LostFocus", "txtPassword.GotFocus"}));
    // Neither the box that was left nor the disabled one shows the focus.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    // Sent to the window, since no widget has the focus to receive them; neither box may take
    // them.
    QTest::keyClicks(&w, "ab");
    EXPECT_EQ(w.txtUser.Text(), "");
    EXPECT_EQ(w.txtPassword.Text(), "");
}

// The window shown last takes the activation, so this click has to activate the other window and
// move its focus as well, with a single pair of events for both.
TEST(QtFocus, AClickIntoAWindowThatIsNotActiveActivatesItAndMovesTheFocus)
{
    SampleWindow behind;
    SampleWindow front;
    ShowActive(behind);
    ShowActive(front);
    behind.events.clear();
    QTest::mouseClick(behind.txtPassword.widget(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&behind));
    EXPECT_EQ(behind.ActiveControl(), &behind.txtPassword);
    EXPECT_EQ(behind.events, QStringList({"txtUser.LostFocus", "txtPassword.GotFocus"}));
}

// The text arrives while the click that enters the box is still being handled. The caret must end
// up behind it and not at the clicked point a third of the way in, or "Acme" would land inside the
// name.
TEST(QtFocus, ABoxThatAHandlerFillsOnTheWayInIsTypedAfterItsText)
{
    SampleWindow w;
    ShowActive(w);
    w.txtUser.LostFocus = [&] { w.txtPassword.SetText("Demo Logistics Sdn Bhd"); };
    auto *edit = static_cast<QLineEdit *>(w.txtPassword.widget());
    // A click where the middle of the filled text comes to lie.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() / 3, edit->height() / 2));
    QTest::keyClicks(edit, "Acme");
    EXPECT_EQ(w.txtPassword.Text(), "Demo Logistics Sdn BhdAcme");
    // The next click places the caret as usual.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, edit->height() / 2));
    // Two pixels from the left edge lies before the first character, so an ordinary click gives
    // position 0.
    EXPECT_EQ(edit->cursorPosition(), 0);
}

// Qt hands WA_KeyboardFocusChange to the style as a state, and many styles draw the focus mark
// only when it is set. A new window starts without it, and one Tab must turn it on.
TEST(QtFocus, TabShowsTheFocusOfAButtonAsTheStyleDoes)
{
    SampleWindow w;
    ShowActive(w);
    EXPECT_FALSE(w.testAttribute(Qt::WA_KeyboardFocusChange));
    FocusTo(w.txtInFrame);
    PressKey(w, Qt::Key_Tab);
    EXPECT_EQ(w.ActiveControl(), &w.cmdOK);
    EXPECT_TRUE(w.testAttribute(Qt::WA_KeyboardFocusChange));
}

// The program's own message boxes and modal loop, in place of the strict
// ones, for as long as it lives.
class RealSeams {
public:
    // Each install call returns the seam it replaces, which is kept for the destructor to put
    // back.
    RealSeams() : boxes_(InstallMessageBoxSeam(nullptr)), modal_(InstallModalSeam(nullptr)) {}
    ~RealSeams()
    {
        InstallMessageBoxSeam(boxes_);
        InstallModalSeam(modal_);
    }
    RealSeams(const RealSeams &) = delete;
    RealSeams &operator=(const RealSeams &) = delete;

private:
    MessageBoxSeam *boxes_;
    ModalSeam *modal_;
};

// Runs `act` once the widget is the active window, as a user who answers
// what shows; the timer goes with the widget.
void OnceActive(QWidget &widget, std::function<void()> act)
{
    auto *timer = new QTimer(&widget);
    QObject::connect(timer, &QTimer::timeout, &widget, [timer, &widget, act] {
        if (widget.isActiveWindow()) {
            // Stopped before act runs: act may run an event loop of its own, as a message box
            // does, and the timer would fire again in it.
            timer->stop();
            act();
        }
    });
    timer->start(10);
}

// The message box about to show is answered once it is active.
void AnswerTheBox(QMessageBox::StandardButton answer)
{
    // MsgBox returns only when the box is answered, so the answer is queued beforehand and runs in
    // the box's own event loop, where the box is found as the active modal widget.
    QTimer::singleShot(0, qApp, [answer] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            OnceActive(*box, [box, answer] { box->done(answer); });
    });
}

// A modal window that closes itself once it is active, after a message box
// of its own when asked: the next step starts before the window system has
// said where the activation went.
void ShowModalThatCloses(const char *name, bool box)
{
    SampleWindow w;
    w.setObjectName(name);
    w.Load();
    // Set up before ShowModal, which blocks until the window closes; the Unload in here is what
    // lets it return.
    OnceActive(w, [&w, box] {
        if (box) {
            AnswerTheBox(QMessageBox::Ok);
            MsgBox("Some item declared not taken out.");
        }
        w.Unload();
    });
    ShowModal(w);
}

// Each case opens and closes something over the window `under`, which must then be active again by
// itself, with the focus still on its password box.
TEST(QtFocus, AWindowOrBoxThatClosesGivesTheActivationBackToTheWindowUnderIt)
{
    struct Case {
        const char *what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a modal window that closes right after its box", [] { ShowModalThatCloses("frmOut", true); }},
        {"a modal window opened right as another closed, then closed",
         [] {
             ShowModalThatCloses("frmFirst", false);
             ShowModalThatCloses("frmSecond", false);
         }},
        {"a box, then a modal window that closes right after a box of its own",
         [] {
             AnswerTheBox(QMessageBox::Yes);
             MsgBox("Confirm To Register Out?", VbYesNo);
             ShowModalThatCloses("frmOut", true);
         }},
        {"a modeless window closed",
         [] {
             SampleWindow w;
             w.setObjectName("frmSetup");
             ShowModeless(w);
             ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
             w.Unload();
         }},
    };
    const RealSeams real;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SampleWindow under;
        ShowActive(under);
        FocusTo(under.txtPassword);
        bool ran = false;
        // Starts the case from the event loop, as a user's action would; the wait below spins that
        // loop until the case has finished.
        QTimer::singleShot(0, &under, [&] {
            c.run();
            ran = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));
        EXPECT_TRUE(QTest::qWaitForWindowActive(&under, 1000));
        EXPECT_EQ(QApplication::focusWidget(), under.txtPassword.widget());
    }
}

// A window that opens with the focus on a tab strip, and has a text box on the first page to move
// it to.
class StripWindow : public Window {
public:
    StripWindow() : Window("frmStrip")
    {
        SetClientSize(6000, 4000);
        tabs.Move(120, 120, 5000, 3000);
        txtFirst.Move(240, 720, 1905, 420);
    }
    // Declared before txtFirst, whose construction needs page 0 of the strip.
    TabStrip tabs{*this, "tabs", {"IN", "OUT"}};
    TextBox txtFirst{tabs.Page(0), "txtFirst"};
};

// A Tab in the window before makes the keyboard the last input. The window opened next must then
// start with the attribute set and draw the focus on its tabs; without the Tab it must do neither.
TEST(QtFocus, AWindowOpenedByKeyboardShowsTheFocusOnItsTabsFromTheStart)
{
    struct Case {
        const char *how;
        bool byKeyboard;
    };
    for (const Case &c : {Case{"by keyboard", true}, Case{"by mouse", false}}) {
        SCOPED_TRACE(c.how);
        SampleWindow from;
        ShowActive(from);
        if (c.byKeyboard)
            PressKey(from, Qt::Key_Tab);
        StripWindow w;
        ShowActive(w);
        ASSERT_EQ(w.ActiveControl(), &w.tabs);
        EXPECT_EQ(w.testAttribute(Qt::WA_KeyboardFocusChange), c.byKeyboard);
        auto *bar = w.tabs.widget()->findChild<QTabBar *>();
        ASSERT_NE(bar, nullptr);
        const QImage focused = bar->grab().toImage();
        // The same tabs, the focus in the page: only a focus shown differs.
        FocusTo(w.txtFirst);
        const QImage unfocused = bar->grab().toImage();
        EXPECT_EQ(focused != unfocused, c.byKeyboard);
    }
}

// Counts the button's clicks, so a click that is lost (0) and one delivered twice (2) both differ
// from the expected 1.
class ListWindow : public Window {
public:
    ListWindow() : Window("frmList")
    {
        SetClientSize(6000, 4000);
        cboType.Move(240, 240, 1905, 315);
        cmdSave.Move(240, 2400, 1200, 420);
        for (const char *type : {"LORRY", "TIPPER", "VAN"})
            cboType.AddItem(type);
        cmdSave.Click = [this] { ++saves; };
    }
    ComboBox cboType{*this, "cboType", ComboBox::Style::DropdownList};
    CommandButton cmdSave{*this, "cmdSave", "Save"};
    int saves = 0;
};

TEST(QtFocus, AClickOutsideAnOpenListClosesItAndReachesTheControlUnderIt)
{
    ListWindow w;
    ShowActive(w);
    auto *combo = static_cast<QComboBox *>(w.cboType.widget());
    QTest::mouseClick(combo, Qt::LeftButton);
    QWidget *list = combo->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    // Moves the list to TIPPER, the one entry that begins with T; the click outside must keep that
    // choice.
    QTest::keyClicks(combo->view(), "T");
    // The click lands where the button lies, under the pointer; the open
    // list takes it first.
    const QPoint at = w.cmdSave.widget()->mapToGlobal(w.cmdSave.widget()->rect().center());
    // Sent to the list's window, with the button's centre turned into the list's own coordinates,
    // so it lies outside the list.
    QTest::mouseClick(list->windowHandle(), Qt::LeftButton, Qt::NoModifier, list->mapFromGlobal(at));
    QTRY_VERIFY(!list->isVisible());
    // Lets events still queued after the closing run before the clicks are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.cboType.Text(), "TIPPER");
    EXPECT_EQ(w.saves, 1);
}

} // namespace
} // namespace forms::testing
