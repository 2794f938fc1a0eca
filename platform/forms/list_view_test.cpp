/*
 * Drives a list view in a shown window, both through its own methods and through simulated clicks.
 * The window's handlers write each event as text into one list, so a test can compare which events
 * came, how often and in what order. Each test starts with four columns, one of them hidden, and
 * three rows. Tree() reaches the Qt widget for what the control does not expose, such as
 * alignment.
 */
#include "platform/forms/list_view.h"

#include "platform/core/testing/error_of.h"
#include "platform/forms/testing.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

class ListWindow : public Window {
public:
    ListWindow() : Window("frmList")
    {
        SetClientSize(6000, 4000);
        lvwItems.Move(120, 120, 5700, 3000);
        lvwItems.AddColumn("Item", 1500);
        lvwItems.AddColumn("Serial No", 1200);
        lvwItems.AddColumn("Id", 0);
        lvwItems.AddColumn("Qty", 600, Alignment::Right);
        lvwItems.ItemClick = [this](int row) { events << QStringLiteral("ItemClick(%1)").arg(row); };
        // DblClick carries no row, so the selection at that moment is logged; this shows that the
        // row was selected first.
        lvwItems.DblClick = [this] { events << QStringLiteral("DblClick(%1)").arg(lvwItems.SelectedIndex()); };
        lvwItems.ItemCheck = [this](int row) {
            events << QStringLiteral("ItemCheck(%1)=%2").arg(row).arg(lvwItems.Checked(row));
        };
    }

    ListView lvwItems{*this, "lvwItems"};
    QStringList events;
};

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.Show();
        w.lvwItems.AddItem({"Laptop", "SN-1", "17", "1"});
        w.lvwItems.AddItem({"Camera", "SN-2", "18", "2"});
        // Has no sub-items, so that tests can read and set cells that were never filled.
        w.lvwItems.AddItem({"Badge"});
    }
    QTreeWidget *Tree() { return static_cast<QTreeWidget *>(w.lvwItems.widget()); }
    ListWindow w;
};

TEST_F(ListViewTest, ColumnsHaveWidthsInTwipsAndAZeroWidthColumnIsHiddenButKeepsItsTexts)
{
    EXPECT_EQ(w.lvwItems.ColumnCount(), 4);
    EXPECT_EQ(w.lvwItems.ColumnWidth(0), 1500);
    // 1200 twips at 15 to the pixel make 80 pixels.
    EXPECT_EQ(Tree()->columnWidth(1), 80);
    EXPECT_EQ(w.lvwItems.ColumnWidth(2), 0);
    EXPECT_TRUE(Tree()->isColumnHidden(2));
    EXPECT_EQ(w.lvwItems.ColumnText(2), "Id");
    EXPECT_EQ(w.lvwItems.SubItem(1, 2), "18");
    w.lvwItems.SetColumnWidth(2, 450);
    EXPECT_FALSE(Tree()->isColumnHidden(2));
    EXPECT_EQ(w.lvwItems.ColumnWidth(2), 450);
    // The rows were added after the column, so this alignment comes from MakeItem. The mask drops
    // any vertical part.
    EXPECT_EQ(Tree()->topLevelItem(0)->textAlignment(3) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST_F(ListViewTest, RowsHoldTheItemAndItsSubItems)
{
    EXPECT_EQ(w.lvwItems.ListCount(), 3);
    EXPECT_EQ(w.lvwItems.ItemText(0), "Laptop");
    EXPECT_EQ(w.lvwItems.SubItem(0, 1), "SN-1");
    EXPECT_EQ(w.lvwItems.SubItem(2, 3), ""); // never set
    w.lvwItems.SetSubItem(2, 3, "5");
    w.lvwItems.SetItemText(2, "Visitor badge");
    EXPECT_EQ(w.lvwItems.SubItem(2, 3), "5");
    EXPECT_EQ(w.lvwItems.ItemText(2), "Visitor badge");
    w.lvwItems.RemoveItem(0);
    EXPECT_EQ(w.lvwItems.ItemText(0), "Camera");
    w.lvwItems.Clear();
    EXPECT_EQ(w.lvwItems.ListCount(), 0);
    // Clear takes the rows and leaves the columns.
    EXPECT_EQ(w.lvwItems.ColumnCount(), 4);
    // Adding, changing and removing rows raised no event, as none was selected or checked.
    EXPECT_TRUE(w.events.isEmpty());
}

TEST_F(ListViewTest, SelectionStartsAtNoneAndItemClickFiresForCodeAndUser)
{
    EXPECT_EQ(w.lvwItems.SelectedIndex(), -1);
    w.lvwItems.SetSelectedIndex(1);
    w.lvwItems.SetSelectedIndex(1); // unchanged: no event
    ClickItem(w.lvwItems, 2);
    EXPECT_EQ(w.lvwItems.SelectedIndex(), 2);
    EXPECT_TRUE(w.lvwItems.HasFocus());
    w.lvwItems.AddItem({"Key"}); // adding leaves the selection
    EXPECT_EQ(w.lvwItems.SelectedIndex(), 2);
    w.lvwItems.RemoveItem(2); // removing the selected item leaves none
    EXPECT_EQ(w.lvwItems.SelectedIndex(), -1);
    w.lvwItems.SetSelectedIndex(0);
    w.lvwItems.SetSelectedIndex(-1);
    EXPECT_EQ(w.lvwItems.SelectedIndex(), -1);
    // Only moves to another row are logged: repeating row 1, adding, removing the selected row and
    // selecting none add nothing.
    EXPECT_EQ(w.events, QStringList({"ItemClick(1)", "ItemClick(2)", "ItemClick(0)"}));
}

TEST_F(ListViewTest, CheckBoxesFireItemCheckForCodeAndUserButNotForTextChanges)
{
    // With check boxes off the role holds no value at all, which is not the same as unchecked.
    EXPECT_EQ(Tree()->topLevelItem(0)->data(0, Qt::CheckStateRole), QVariant());
    w.lvwItems.SetCheckBoxes(true);
    // Added after the check boxes were turned on, so row 3 gets its box as it is made.
    w.lvwItems.AddItem({"Key"});
    EXPECT_FALSE(w.lvwItems.Checked(3));
    w.lvwItems.SetChecked(0, true);
    w.lvwItems.SetChecked(0, true); // unchanged: no event
    w.lvwItems.SetSubItem(0, 1, "SN-9");
    ToggleCheck(w.lvwItems, 3);
    ToggleCheck(w.lvwItems, 0);
    // The new sub-item text leaves no entry. Each toggle selects its row before the check changes,
    // and row 0, checked by code earlier, goes back to 0.
    EXPECT_EQ(w.events,
              QStringList({"ItemCheck(0)=1", "ItemClick(3)", "ItemCheck(3)=1", "ItemClick(0)", "ItemCheck(0)=0"}));
    w.lvwItems.SetCheckBoxes(false);
    // Row 3 was checked a moment ago; turning the boxes off drops that state.
    EXPECT_FALSE(w.lvwItems.Checked(3));
}

TEST_F(ListViewTest, RowsAddedAtOnceAreAsRowsAddedOneByOne)
{
    w.lvwItems.SetCheckBoxes(true);
    w.lvwItems.SetSelectedIndex(1);
    // Three rows are there from SetUp, so the first new one has index 3.
    EXPECT_EQ(w.lvwItems.AddItems({{"Key", "SN-3", "19", "3"}, {"Pen"}}), 3);
    EXPECT_EQ(w.lvwItems.ListCount(), 5);
    EXPECT_EQ(w.lvwItems.SubItem(3, 3), "3");
    EXPECT_EQ(Tree()->topLevelItem(3)->textAlignment(3) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_FALSE(w.lvwItems.Checked(4));
    EXPECT_EQ(w.lvwItems.SelectedIndex(), 1);
    w.lvwItems.SetChecked(4, true);
    // No second ItemClick(1) appears, although AddItems sets the current row again after adding.
    EXPECT_EQ(w.events, QStringList({"ItemClick(1)", "ItemCheck(4)=1"}));
}

TEST_F(ListViewTest, ADoubleClickSelectsTheRowThenFiresDblClickOnce)
{
    DoubleClickItem(w.lvwItems, 1);
    w.lvwItems.SetSelectedIndex(2); // code never double-clicks
    // The double-click's own presses select the row, so ItemClick comes first, and once only.
    EXPECT_EQ(w.events, QStringList({"ItemClick(1)", "DblClick(1)", "ItemClick(2)"}));
}

TEST_F(ListViewTest, IndexesOutsideTheRowsOrColumnsRaise380)
{
    // Valid rows are 0 to 2 and valid columns 0 to 3. SetColumnWidth(0, -1) names a valid column
    // and fails on its width; SetChecked(5, true) raises even with check boxes off, because the
    // row is checked first.
    const std::function<void()> calls[] = {
        [&] { w.lvwItems.ItemText(3); },           [&] { w.lvwItems.SubItem(0, 0); }, // the item text is not a sub-item
        [&] { w.lvwItems.SubItem(0, 4); },         [&] { w.lvwItems.RemoveItem(-1); },
        [&] { w.lvwItems.SetSelectedIndex(3); },   [&] { w.lvwItems.SetColumnWidth(4, 100); },
        [&] { w.lvwItems.SetColumnWidth(0, -1); }, [&] { w.lvwItems.SetChecked(5, true); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(core::testing::ErrorOf(calls[i]), 380) << "call " << i;
}

} // namespace
} // namespace forms::testing
