// The window's focus and Qt's are one: what Qt shows focused gets the keys.

#include "platform/forms/sample_window_test.h"
#include "platform/forms/testing.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

void ShowActive(Window &w)
{
    w.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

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
        w.events.clear();
        c.move(w);
        EXPECT_EQ(w.ActiveControl(), &w.txtPassword);
        EXPECT_EQ(w.events, QStringList({"txtUser.LostFocus", "txtPassword.GotFocus"}));
        QTest::keyClicks(QApplication::focusWidget(), "ab");
        EXPECT_EQ(w.txtPassword.Text(), "ab");
        EXPECT_EQ(w.txtUser.Text(), "");
    }
}

TEST(QtFocus, AHandlerThatRefusesOrMovesTheFocusTakesQtsWithIt)
{
    struct Case {
        const char *handler;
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
            MsgBox("Invalid Entry!", vbExclamation);
            to.SetFocus();
        };
        ScriptedMessageBoxes boxes{{{.text = "Invalid Entry!"}}};
        QTest::mouseClick(w.txtPassword.widget(), Qt::LeftButton);
        EXPECT_EQ(w.ActiveControl(), &to);
        EXPECT_EQ(QApplication::focusWidget(), to.widget());
        EXPECT_FALSE(w.events.contains("txtPassword.GotFocus"));
    }
}

TEST(QtFocus, ABoxAHandlerDisablesOnTheWayInLeavesNoCaretBehind)
{
    SampleWindow w;
    ShowActive(w);
    w.txtUser.LostFocus = [&] {
        w.events << "txtUser.LostFocus";
        w.txtPassword.SetEnabled(false);
    };
    w.events.clear();
    QTest::mouseClick(w.txtPassword.widget(), Qt::LeftButton);
    EXPECT_EQ(w.ActiveControl(), &w.txtPassword);
    EXPECT_EQ(w.events, QStringList({"txtUser.LostFocus", "txtPassword.GotFocus"}));
    // Neither the box that was left nor the disabled one shows the focus.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(&w, "ab");
    EXPECT_EQ(w.txtUser.Text(), "");
    EXPECT_EQ(w.txtPassword.Text(), "");
}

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
    EXPECT_EQ(edit->cursorPosition(), 0);
}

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

} // namespace
} // namespace forms::testing
