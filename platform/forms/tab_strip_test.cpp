/*
 * Drives a tab strip on a shown window through its own calls, mouse clicks and keys, and checks
 * the selected tab, the controls that show and the events fired. Each test gets a fresh window,
 * shown first because the user actions fail on a hidden one. The window writes each Click down as
 * text with the old and the new tab, so comparing one list checks their count, order and arguments
 * together.
 */
#include "platform/forms/tab_strip.h"

#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"
#include "platform/forms/testing.h"
#include "platform/forms/text_box.h"

#include <QKeyEvent>
#include <QTabBar>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

class TabsWindow : public Window {
public:
    TabsWindow() : Window("frmTabs")
    {
        // Positions and sizes are in twips, 15 to a pixel here: the strip at 120 sits at pixel 8,
        // and a box at 240, 600 in a page sits at 16, 40 within the strip.
        SetClientSize(6000, 4000);
        tabs.Move(120, 120, 5700, 3600);
        txtFirst.Move(240, 600, 1500, 315);
        txtSecond.Move(240, 600, 1500, 315);
        tabs.Click = [this](int previous) { events << QStringLiteral("Click(%1)->%2").arg(previous).arg(tabs.Tab()); };
    }

    // Declared ahead of the text boxes, because members are built in this order and the boxes need
    // the strip's pages.
    TabStrip tabs{*this, "tabs", {"One", "Two", "Three", "Four", "Five"}};
    TextBox txtFirst{tabs.Page(0), "txtFirst"};
    TextBox txtSecond{tabs.Page(1), "txtSecond"};
    TextBox txtOutside{*this, "txtOutside"};
    QStringList events;
};

class TabStripTest : public ::testing::Test {
protected:
    void SetUp() override { w.Show(); }
    QTabBar *Bar() { return w.tabs.widget()->findChild<QTabBar *>(); }
    TabsWindow w;
};

TEST_F(TabStripTest, StartsOnTheFirstTabShowingOnlyItsControls)
{
    EXPECT_EQ(w.tabs.Tabs(), 5);
    EXPECT_EQ(w.tabs.Tab(), 0);
    EXPECT_EQ(w.tabs.TabCaption(4), "Five");
    EXPECT_TRUE(w.txtFirst.widget()->isVisible());
    EXPECT_FALSE(w.txtSecond.widget()->isVisible());
    EXPECT_TRUE(w.txtSecond.Visible()); // its own flag; the page hides it
    EXPECT_FALSE(w.txtSecond.CanFocus());
    // Positions in a page are relative to the strip's corner.
    EXPECT_EQ(w.txtFirst.widget()->mapTo(&w, QPoint(0, 0)), QPoint(8 + 16, 8 + 40));
}

TEST_F(TabStripTest, ClickFiresWhenCodeOrTheUserChangesTheTab)
{
    w.tabs.SetTab(1);
    w.tabs.SetTab(1); // unchanged: no event
    SelectTab(w.tabs, 3);
    EXPECT_EQ(w.events, QStringList({"Click(0)->1", "Click(1)->3"}));
    EXPECT_EQ(Bar()->currentIndex(), 3);
    EXPECT_TRUE(w.tabs.HasFocus()); // a click on a tab focuses the strip
    EXPECT_FALSE(w.txtSecond.widget()->isVisible());
    w.tabs.SetTab(1);
    EXPECT_TRUE(w.txtSecond.widget()->isVisible());
    EXPECT_FALSE(w.txtFirst.widget()->isVisible());
}

TEST_F(TabStripTest, ArrowKeysMoveBetweenEnabledTabs)
{
    w.tabs.SetTabEnabled(1, false);
    FocusTo(w.tabs);
    PressKey(w, Qt::Key_Right);
    EXPECT_EQ(w.tabs.Tab(), 2);
    PressKey(w, Qt::Key_Left);
    EXPECT_EQ(w.tabs.Tab(), 0);
    EXPECT_EQ(w.events, QStringList({"Click(0)->2", "Click(2)->0"}));
}

// The tab control's own keys work wherever on it the focus is, round the
// row and past disabled tabs, as a user's tab change (the strip takes the
// focus, as a click on a tab gives it).
TEST_F(TabStripTest, CtrlTabAndCtrlPageKeysStepTheTabsFromAnyControlOnThem)
{
    w.tabs.SetTabEnabled(1, false);
    FocusTo(w.txtFirst);
    PressKey(w, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w.tabs.Tab(), 2);
    EXPECT_TRUE(w.tabs.HasFocus());
    // Qt reports Shift+Tab as Key_Backtab. Tab 1 is disabled, so the step back from 2 lands on 0.
    PressKey(w, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.tabs.Tab(), 0);
    // One step back from tab 0 goes round to the last, and the step forward after it returns to 0.
    PressKey(w, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w.tabs.Tab(), 4);
    PressKey(w, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w.tabs.Tab(), 0);
    EXPECT_EQ(w.events, QStringList({"Click(0)->2", "Click(2)->0", "Click(0)->4", "Click(4)->0"}));
    // A plain Tab still walks the controls.
    FocusTo(w.txtFirst);
    PressKey(w, Qt::Key_Tab);
    EXPECT_EQ(w.tabs.Tab(), 0);
}

TEST_F(TabStripTest, DisabledTabsRefuseTheUserButNotCode)
{
    w.tabs.SetTabEnabled(2, false);
    EXPECT_FALSE(w.tabs.TabEnabled(2));
    // SelectTab has to fail here: the macro takes in that failure, and fails the test if none
    // comes or its text lacks these words.
    EXPECT_NONFATAL_FAILURE(SelectTab(w.tabs, 2), "it is disabled");
    EXPECT_EQ(w.tabs.Tab(), 0);
    w.tabs.SetTab(2);
    EXPECT_EQ(w.tabs.Tab(), 2);
    EXPECT_EQ(Bar()->currentIndex(), 2);
}

TEST_F(TabStripTest, FocusOnAControlOfAnotherTabRaisesError5)
{
    EXPECT_EQ(core::testing::ErrorOf([&] { w.txtSecond.SetFocus(); }), 5);
    w.tabs.SetTab(1);
    w.txtSecond.SetFocus();
    EXPECT_TRUE(w.txtSecond.HasFocus());
}

// txtSecond is made between txtFirst and txtOutside, but its page is hidden, so Tab passes over
// it. The second Tab comes round to the strip, the first control made.
TEST_F(TabStripTest, TabOrderSkipsTheControlsOfOtherTabs)
{
    FocusTo(w.txtFirst);
    PressKey(w, Qt::Key_Tab);
    EXPECT_EQ(w.ActiveControl(), &w.txtOutside);
    PressKey(w, Qt::Key_Tab);
    EXPECT_EQ(w.ActiveControl(), &w.tabs);
}

TEST_F(TabStripTest, IndexOutsideTheTabsRaises380)
{
    // The nearest index beyond each end of the five tabs. The empty event list afterwards shows
    // that a refused index fires no Click.
    for (int bad : {-1, 5}) {
        EXPECT_EQ(core::testing::ErrorOf([&] { w.tabs.SetTab(bad); }), 380) << bad;
        EXPECT_EQ(core::testing::ErrorOf([&] { w.tabs.Page(bad); }), 380) << bad;
        EXPECT_EQ(core::testing::ErrorOf([&] { w.tabs.SetTabCaption(bad, "x"); }), 380) << bad;
    }
    EXPECT_TRUE(w.events.isEmpty());
}

TEST_F(TabStripTest, TabHeightIsInTwips)
{
    // At 15 twips to a pixel, 450 is exactly 30 pixels, so the height reads back unchanged.
    w.tabs.SetTabHeight(450);
    EXPECT_EQ(w.tabs.TabHeight(), 450);
    EXPECT_EQ(Bar()->height(), 30);
    EXPECT_EQ(Bar()->width(), w.tabs.widget()->width());
}

} // namespace
} // namespace forms::testing
