/*
 * Checks placing, tab order and focus loops on a small window with three buttons, and the adding
 * of columns on its list. Each test builds its own Sample, so positions and handlers do not carry
 * over from one to the next.
 */
#include "desk/common/window_layout.h"

#include "desk/common/list_columns.h"

#include "platform/forms/buttons.h"
#include "platform/forms/list_view.h"
#include "platform/forms/testing.h"
#include "platform/forms/window.h"

#include <gtest/gtest.h>

#include <array>

namespace desk {
namespace {

struct Sample : forms::Window {
    Sample() : forms::Window(QStringLiteral("Sample")) { SetClientSize(6000, 4000); }
    forms::CommandButton first{*this, QStringLiteral("first")};
    forms::CommandButton second{*this, QStringLiteral("second")};
    forms::CommandButton third{*this, QStringLiteral("third")};
    forms::ListView list{*this, QStringLiteral("list")};
};

// Gathers the four numbers into one array, so a single comparison covers position and size.
std::array<int, 4> Geometry(const forms::Control &c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }

TEST(WindowLayout, ARowStepsRightAndAColumnStepsDownEachControlTheFirstOnesSize)
{
    Sample window;
    SideBySide({&window.first, &window.second, &window.third}, {240, 330, 1095, 405}, 1200);
    EXPECT_EQ(Geometry(window.first), (std::array{240, 330, 1095, 405}));
    // 240 + 1200 = 1440, then 2640. The step runs between left edges, so 105 stay free between
    // buttons 1095 wide.
    EXPECT_EQ(Geometry(window.second), (std::array{1440, 330, 1095, 405}));
    EXPECT_EQ(Geometry(window.third), (std::array{2640, 330, 1095, 405}));

    // third is listed first and takes the spot itself, first goes to 120 + 330 = 450, and second,
    // which is not listed, stays where the row put it.
    OneUnderAnother({&window.third, &window.first}, {120, 120, 3015, 255}, 330);
    EXPECT_EQ(Geometry(window.third), (std::array{120, 120, 3015, 255}));
    EXPECT_EQ(Geometry(window.first), (std::array{120, 450, 3015, 255}));
    EXPECT_EQ(Geometry(window.second), (std::array{1440, 330, 1095, 405}));
}

TEST(WindowLayout, TheTabOrderFollowsTheListNotTheOrderOfCreation)
{
    Sample window;
    SetTabOrder({&window.third, &window.first, &window.second});
    EXPECT_EQ(window.third.TabIndex(), 0);
    EXPECT_EQ(window.first.TabIndex(), 1);
    EXPECT_EQ(window.second.TabIndex(), 2);
}

TEST(WindowLayout, ATabOrderCanStartPastTheIndexesOfAnotherTab)
{
    Sample window;
    SetTabOrder({&window.second, &window.third}, 2000);
    EXPECT_EQ(window.second.TabIndex(), 2000);
    EXPECT_EQ(window.third.TabIndex(), 2001);
}

TEST(WindowLayout, AFocusLoopSendsTheFocusBackOnlyWhileItsTargetIsEnabled)
{
    Sample window;
    window.show();
    LoopFocus(window.second, window.first);
    forms::testing::FocusTo(window.second);
    // Going to third makes second lose the focus, and the handler passes it on to first.
    forms::testing::FocusTo(window.third);
    EXPECT_EQ(window.ActiveControl(), &window.first);

    window.first.SetEnabled(false);
    forms::testing::FocusTo(window.second);
    forms::testing::FocusTo(window.third);
    // With the target disabled the handler does nothing, so the move to third stands.
    EXPECT_EQ(window.ActiveControl(), &window.third);
}

TEST(WindowLayout, AColumnTableAddsItsColumnsInOrderAHiddenOneIncluded)
{
    Sample window;
    AddColumns(window.list, {{QStringLiteral("#"), 600}, {QStringLiteral("Key"), 0}, {QStringLiteral("Qty."), 705}});
    ASSERT_EQ(window.list.ColumnCount(), 3);
    EXPECT_EQ(window.list.ColumnText(1), QStringLiteral("Key"));
    // Width 0 hides the column, but it keeps its index, so Qty. is still column 2.
    EXPECT_EQ(window.list.ColumnWidth(1), 0);
    EXPECT_EQ(window.list.ColumnText(2), QStringLiteral("Qty."));
    EXPECT_EQ(window.list.ColumnWidth(2), 705);
}

} // namespace
} // namespace desk
