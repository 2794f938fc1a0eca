/*
 * Checks which window a modal window gets as its owner and where it opens. The fixture shows an
 * owner window, and ShowSmall runs a second one through ShowModal with a script that notes the
 * transient parent and the position. They have to be noted while the window is open, because the
 * relation is gone once ShowModal returns.
 */
#include "platform/forms/modal_owner.h"

#include "platform/forms/sample_window_test.h"
#include "platform/forms/show.h"
#include "platform/forms/testing.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

class SmallWindow : public Window {
public:
    SmallWindow() : Window("frmSmall") { SetClientSize(3000, 1500); } // 200 x 100 pixels
};

// Where the small window stands when centred over the owner.
QPoint CentredOver(const QWidget &owner, const QWidget &window)
{
    const QRect area = owner.frameGeometry();
    const QSize size = window.frameGeometry().size();
    return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
}

class ModalOwnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.move(100, 150);
        owner.Show();
        QApplication::processEvents();
    }

    // Shows the small window modally and notes its owner and place as the script sees them.
    void ShowSmall(QWidget *given)
    {
        ScriptedWindows windows;
        windows.On<SmallWindow>([&](SmallWindow &w) {
            transientParent = w.windowHandle()->transientParent();
            at = w.frameGeometry().topLeft();
        });
        ShowModal(small, given);
    }

    SampleWindow owner;
    SmallWindow small;
    QWindow *transientParent = nullptr;
    QPoint at;
};

TEST_F(ModalOwnerTest, OpensTransientForTheOwnerGivenAndCentredOverIt)
{
    ShowSmall(owner.txtUser.widget()); // any widget of the owner stands for its window
    EXPECT_EQ(transientParent, owner.windowHandle());
    EXPECT_EQ(at, CentredOver(owner, small));
    // A default QPoint is (0, 0), so this also fails when the script never wrote the position.
    EXPECT_NE(at, QPoint(0, 0));
    EXPECT_EQ(small.windowHandle()->transientParent(), nullptr); // over once it closed
}

TEST_F(ModalOwnerTest, WithoutAnOwnerTheActiveWindowOwnsIt)
{
    // The fallback is the active window, so the rest of the test depends on the owner having the
    // activation.
    ASSERT_EQ(QApplication::activeWindow(), &owner);
    ShowSmall(nullptr);
    EXPECT_EQ(transientParent, owner.windowHandle());
    EXPECT_EQ(at, CentredOver(owner, small));
}

TEST_F(ModalOwnerTest, StaysOnTheScreenWhenTheOwnerIsNearItsEdge)
{
    const QRect free = owner.screen()->availableGeometry();
    // The owner is 400 pixels wide, so centring alone would put the small window's left edge near
    // free.right() - 100 + (400 - 200) / 2 = free.right(). Both axes need the clamp.
    owner.move(free.right() - 100, free.bottom() - 50);
    ShowSmall(&owner);
    const QSize size = small.frameGeometry().size();
    EXPECT_EQ(at, QPoint(free.right() + 1 - size.width(), free.bottom() + 1 - size.height()));
}

TEST_F(ModalOwnerTest, TheWindowNeverOwnsItself)
{
    EXPECT_EQ(ModalOwner(owner, &owner), nullptr);
    EXPECT_EQ(ModalOwner(small, owner.txtUser.widget()), &owner);
}

} // namespace
} // namespace forms::testing
