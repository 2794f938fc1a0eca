/*
 * Tests the progress bar, the status bar and the wait cursor. The first two share BarsWindow and
 * compare what the controls report with the Qt widgets beneath them; sizes are set in twips and
 * checked in pixels, at 15 twips to the pixel.
 */
#include "platform/forms/progress_bar.h"
#include "platform/forms/status_bar.h"
#include "platform/forms/wait_cursor.h"

#include "platform/core/testing/error_of.h"
#include "platform/forms/testing.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

// The controls are members, built after the Window base but before the constructor's body, which
// can therefore already place them.
class BarsWindow : public Window {
public:
    BarsWindow() : Window("frmBars")
    {
        SetClientSize(6000, 4000);
        ProgressBar1.Move(120, 120, 3000, 300);
        sbStatus.SetHeight(375);
    }

    ProgressBar ProgressBar1{*this, "ProgressBar1"};
    StatusBar sbStatus{*this, "sbStatus"};
};

TEST(ProgressBarTest, ValueStaysBetweenMinAndMax)
{
    BarsWindow w;
    auto *bar = static_cast<QProgressBar *>(w.ProgressBar1.widget());
    EXPECT_EQ(w.ProgressBar1.Min(), 0);
    EXPECT_EQ(w.ProgressBar1.Max(), 100);
    w.ProgressBar1.SetMax(20);
    w.ProgressBar1.SetValue(15);
    EXPECT_EQ(bar->value(), 15);
    w.ProgressBar1.SetMax(10); // the value moves to the nearer end
    EXPECT_EQ(w.ProgressBar1.Value(), 10);
    // With Min 0 and Max 10 by now, these step just past either end or make the two ends equal;
    // each must raise error 380.
    const std::function<void()> bad[] = {
        [&] { w.ProgressBar1.SetValue(11); },
        [&] { w.ProgressBar1.SetValue(-1); },
        [&] { w.ProgressBar1.SetMin(10); },
        [&] { w.ProgressBar1.SetMax(0); },
    };
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_EQ(core::testing::ErrorOf(bad[i]), 380) << "case " << i;
    // The refused calls must leave the value as it was.
    EXPECT_EQ(w.ProgressBar1.Value(), 10);
    EXPECT_FALSE(w.ProgressBar1.CanFocus());
}

TEST(StatusBarTest, PanelsHoldTextsAndTheBarKeepsToTheBottomEdge)
{
    BarsWindow w;
    EXPECT_EQ(w.sbStatus.AddPanel("Ready", 1500), 0);
    EXPECT_EQ(w.sbStatus.AddPanel(), 1);
    w.sbStatus.SetPanelText(1, "User: <ADMIN>");
    w.Show();
    EXPECT_EQ(w.sbStatus.PanelText(0), "Ready");
    EXPECT_EQ(w.sbStatus.PanelText(1), "User: <ADMIN>");
    const QList<QLabel *> panels = w.sbStatus.widget()->findChildren<QLabel *>();
    ASSERT_EQ(panels.size(), 2);
    // 1500 twips / 15 = 100 pixels.
    EXPECT_EQ(panels[0]->width(), 100);
    // As rich text, "<ADMIN>" could be taken for a tag and vanish from the panel.
    EXPECT_EQ(panels[1]->textFormat(), Qt::PlainText);
    // The client area of 6000 x 4000 twips is 400 x 267 pixels, and the bar's 375 twips are 25, so
    // its top is at 242.
    EXPECT_EQ(w.sbStatus.widget()->geometry(), QRect(0, 267 - 25, 400, 25));
    w.resize(500, 300);
    EXPECT_EQ(w.sbStatus.widget()->geometry(), QRect(0, 275, 500, 25));
    // Two panels have the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(core::testing::ErrorOf([&] { w.sbStatus.SetPanelText(2, "x"); }), 380);
}

TEST(WaitCursorTest, ShowsTheHourglassWhileItLivesAndNests)
{
    // The override cursor belongs to the whole application, so one left over from elsewhere would
    // spoil the checks below.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        WaitCursor outer;
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Unwinding destroys the inner cursor, which must take back only its own override and
        // leave the outer one showing.
        try {
            WaitCursor inner;
            throw std::runtime_error("an error leaves the scope");
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace forms::testing
