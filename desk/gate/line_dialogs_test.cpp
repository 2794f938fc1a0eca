/*
 * Tests the two dialogs that add or update one line in a list owned by another window. A dialog
 * gets the owner's list and remove button by reference and writes its line straight into that
 * list, so the tests read the result from the owner. Without InitParameter a dialog adds a row;
 * with it, it updates the selected one. The field checks run once for both dialogs from one table,
 * and the remaining tests cover typing, numbering, the hidden columns and the return date.
 */
#include "desk/gate/gate_test_support.h"
#include "desk/gate/goods/frm_item_to_declare.h"
#include "desk/gate/property/frm_property_to_release.h"

#include "platform/forms/list_view.h"

namespace desk::testing {
namespace {

using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::Type;
using gate::frmItemToDeclare;
using gate::frmPropertyToRelease;

// The owner's list and remove button, as the two owning windows hold them.
class Owner : public forms::Window {
public:
    // Eight columns cover both kinds of line. After the five shared ones, an item line keeps its
    // hidden keys in 5 and 6, while a released line has Yes or No in 5, the return day in 6 and
    // its key in 7.
    Owner() : forms::Window(QStringLiteral("frmOwner"))
    {
        for (int column = 0; column < 8; ++column)
            lines.AddColumn(QString::number(column), column == 0 ? 600 : 1200);
        // Starts disabled so that a test can see an added line enable it.
        remove.SetEnabled(false);
    }
    // Column 0 is the row's own text and the others are sub-items, so they are read in two ways
    // and joined into one list to compare.
    QStringList Row(int row) const
    {
        QStringList texts{lines.ItemText(row)};
        for (int column = 1; column < lines.ColumnCount(); ++column)
            texts << lines.SubItem(row, column);
        return texts;
    }
    forms::ListView lines{*this, QStringLiteral("lines")};
    forms::CommandButton remove{*this, QStringLiteral("remove")};
};

class LineDialogTest : public GateWindowTest {
protected:
    void SetUp() override
    {
        GateWindowTest::SetUp();
        owner.Show();
    }
    // The dialogs hold references into this window, so it has to outlive them.
    Owner owner;
};

// One set of entries with the message it must raise and the name of the box that must then have
// the focus.
struct CheckCase {
    const char *name;
    const char *model, *description, *quantity;
    const char *message; // "" when the line is taken
    const char *focus;
};

// Lets a failing test print the case by name instead of as raw bytes.
void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }

// The bool chooses the dialog: true for the property release, false for the item. Eleven cases
// with two dialogs make 22 tests.
class LineChecks : public LineDialogTest, public ::testing::WithParamInterface<std::tuple<CheckCase, bool>> {};

// Both dialogs check a line the same way, in the same order.
TEST_P(LineChecks, RefuseTheFirstFailingFieldAndKeepTheFocusThere)
{
    const auto &[check, release] = GetParam();
    std::unique_ptr<forms::Window> dialog;
    // These point at members of the dialog made below. They stay valid after the move, because
    // moving a unique_ptr hands over ownership and leaves the object where it is.
    gate::LineFields *fields;
    forms::CommandButton *action;
    if (release) {
        auto d = std::make_unique<frmPropertyToRelease>(owner.lines, owner.remove);
        fields = &d->fields, action = &d->cmdAction, dialog = std::move(d);
    } else {
        auto d = std::make_unique<frmItemToDeclare>(owner.lines, owner.remove);
        fields = &d->fields, action = &d->cmdAction, dialog = std::move(d);
    }
    dialog->Show();
    // SetText puts the text in as a paste would, past the key filter, so entries such as "-1"
    // reach the check unchanged.
    fields->txtModel.SetText(QString::fromUtf8(check.model));
    fields->txtDesc.SetText(QString::fromUtf8(check.description));
    fields->txtQty.SetText(QString::fromUtf8(check.quantity));
    if (*check.message)
        boxes->Expect(Box(QString::fromUtf8(check.message), forms::VbExclamation));
    Click(*action);
    // A refused line leaves the list empty and the dialog open; a taken one gives one row and
    // closes it.
    EXPECT_EQ(owner.lines.ListCount(), *check.message ? 0 : 1);
    EXPECT_EQ(dialog->IsLoaded(), *check.message != '\0');
    if (*check.message) {
        // Stops here when no control has the focus, since the next line uses the pointer.
        ASSERT_NE(dialog->ActiveControl(), nullptr);
        EXPECT_EQ(dialog->ActiveControl()->Name(), QLatin1String(check.focus));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, LineChecks,
    ::testing::Combine(
        ::testing::Values(
            CheckCase{"BlankModelBeforeAllElse", "   ", "", "", "Model/SerialNo/Type cannot be blank!", "txtModel"},
            CheckCase{"BlankDescription", "M1", " ", "1", "Item Description cannot be blank!", "txtDesc"},
            CheckCase{"BlankQuantity", "M1", "Drill", "", "Quantity cannot be blank!", "txtQty"},
            CheckCase{"ZeroQuantity", "M1", "Drill", "0", "Quantity must be greater than 0!", "txtQty"},
            CheckCase{"ZerosQuantity", "M1", "Drill", "000", "Quantity must be greater than 0!", "txtQty"},
            // Pasted: kept as they are and refused, never taken as another quantity.
            CheckCase{"NegativeQuantity", "M1", "Drill", "-1", "Quantity must be a whole number from 1 to 999!",
                      "txtQty"},
            CheckCase{"SignedQuantity", "M1", "Drill", "+2", "Quantity must be a whole number from 1 to 999!",
                      "txtQty"},
            CheckCase{"FractionQuantity", "M1", "Drill", "1.5", "Quantity must be a whole number from 1 to 999!",
                      "txtQty"},
            CheckCase{"LettersInQuantity", "M1", "Drill", "9x8", "Quantity must be a whole number from 1 to 999!",
                      "txtQty"},
            CheckCase{"LeadingZeros", "M1", "Drill", "007", "", ""},
            CheckCase{"Largest", "M1", "Drill", "999", "", ""}),
        ::testing::Bool()),
    [](const auto &param) {
        // The suffix keeps the names unique, for example ZeroQuantityItem and ZeroQuantityRelease.
        return std::string(std::get<0>(param.param).name) + (std::get<1>(param.param) ? "Release" : "Item");
    });

TEST_F(LineDialogTest, TheQuantityDropsTypedKeysOtherThanDigitsAndKeepsAPasteAsItIs)
{
    frmItemToDeclare dialog(owner.lines, owner.remove);
    dialog.Show();
    // The filter drops the letter, space, minus and point; 1, 2 and 3 fill the box, and its length
    // limit turns the 4 away.
    Type(dialog.fields.txtQty, "1a -2.34");
    EXPECT_EQ(dialog.fields.txtQty.Text(), "123");
    // Backspace must get through the digit filter: 123 becomes 12, and the 5 then makes 125.
    forms::testing::PressKey(dialog, Qt::Key_Backspace);
    Type(dialog.fields.txtQty, "5");
    EXPECT_EQ(dialog.fields.txtQty.Text(), "125");
    dialog.fields.txtQty.SetText("-1"); // as a paste puts it: refused at Add
    EXPECT_EQ(dialog.fields.txtQty.Text(), "-1");
}

TEST_F(LineDialogTest, AnAddedItemIsNumberedByTheRowCountAndAnUpdateKeepsTheHiddenKeys)
{
    // The numbers have a gap, as after a removal, so that numbering by row count can be told from
    // other ways.
    for (const char *number : {"1", "3", "4"})
        owner.lines.AddItem({number, "M", "D", "1", "", "17", number});
    {
        frmItemToDeclare dialog(owner.lines, owner.remove);
        dialog.Show();
        EXPECT_EQ(dialog.cmdAction.Caption(), "Add");
        Type(dialog.fields.txtModel, " SN-9 ");
        Type(dialog.fields.txtDesc, "Laptop");
        Type(dialog.fields.txtQty, "007");
        Click(dialog.cmdAction);
        EXPECT_FALSE(dialog.IsLoaded());
    }
    // Three rows make the new one number 4. The texts are trimmed, "007" stays as typed, and the
    // hidden columns get 0 and the number.
    EXPECT_EQ(owner.Row(3), QStringList({"4", "SN-9", "Laptop", "007", "", "0", "4", ""}));
    EXPECT_TRUE(owner.remove.Enabled());

    // The update goes to the selected row, here the one numbered 3.
    owner.lines.SetSelectedIndex(1);
    {
        frmItemToDeclare dialog(owner.lines, owner.remove);
        // The values handed over are tidied for display: " D " loses its spaces and "01" is shown
        // as 1.
        dialog.InitParameter("M", " D ", "01", "old");
        dialog.Show();
        EXPECT_EQ(dialog.cmdAction.Caption(), "Update");
        EXPECT_EQ(dialog.fields.txtQty.Text(), "1");
        dialog.fields.txtRemarks.SetText("new ");
        Click(dialog.cmdAction);
    }
    // The boxes replace columns 1 to 4; the number 3 and the hidden 17 and 3 are as before.
    EXPECT_EQ(owner.Row(1), QStringList({"3", "M", "D", "1", "new", "17", "3", ""}));

    frmItemToDeclare cancelled(owner.lines, owner.remove);
    cancelled.InitParameter("M", "D", "1", "new");
    cancelled.Show();
    cancelled.fields.txtModel.SetText("Changed");
    Click(cancelled.cmdCancel);
    // The changed model stayed in the dialog: Cancel writes nothing to the list.
    EXPECT_EQ(owner.Row(1), QStringList({"3", "M", "D", "1", "new", "17", "3", ""}));
    EXPECT_EQ(CaptionsThatDoNotFit(cancelled), QStringList());
}

TEST_F(LineDialogTest, ReturnableSwapsThePickerAndTheDisabledBoxAndAnUpdateTakesTheHandedDay)
{
    owner.lines.AddItem({"1", "M", "D", "2", "", "Yes", "20 Jan 2026", "1"});
    owner.lines.SetSelectedIndex(0);
    frmPropertyToRelease dialog(owner.lines, owner.remove);
    // Here the quantity is passed as a number, and a return day that is not empty is what comes up
    // as a ticked Returnable.
    dialog.InitParameter("M", "D", 2, "", "20 Jan 2026");
    dialog.Show();
    EXPECT_EQ(dialog.cmdAction.Caption(), "Update");
    EXPECT_EQ(dialog.chkReturnable.Value(), 1);
    EXPECT_EQ(dialog.DTPReturn.Value(), QDate(2026, 1, 20));
    EXPECT_TRUE(dialog.DTPReturn.Visible() && dialog.lblReturnDate.Visible());
    EXPECT_FALSE(dialog.txtExpRtnDt.Visible());
    // Unticking hides the picker and its label and shows a disabled box in their place.
    dialog.chkReturnable.SetValue(0);
    EXPECT_FALSE(dialog.DTPReturn.Visible() || dialog.lblReturnDate.Visible());
    EXPECT_TRUE(dialog.txtExpRtnDt.Visible());
    EXPECT_FALSE(dialog.txtExpRtnDt.Enabled());
    Click(dialog.cmdAction);
    // The row now says No with an empty day, although the picker had held 20 Jan 2026. The key in
    // the last column is kept.
    EXPECT_EQ(owner.Row(0), QStringList({"1", "M", "D", "2", "", "No", "", "1"}));
    EXPECT_EQ(CaptionsThatDoNotFit(dialog), QStringList());
}

TEST_F(LineDialogTest, AReleasedLineAddedReturnableIsDueOnThePickedDayAndNumberedByTheRowCount)
{
    owner.lines.AddItem({"3", "M", "D", "1", "", "No", "", "3"});
    frmPropertyToRelease dialog(owner.lines, owner.remove);
    dialog.Show();
    EXPECT_EQ(dialog.cmdAction.Caption(), "Add");
    EXPECT_EQ(dialog.chkReturnable.Value(), 0);
    // A new line proposes the clock's day, even while the picker is hidden.
    EXPECT_EQ(dialog.DTPReturn.Value(), Monday);
    EXPECT_FALSE(dialog.DTPReturn.Visible());
    Type(dialog.fields.txtModel, "Drill");
    Type(dialog.fields.txtDesc, "Power drill");
    Type(dialog.fields.txtQty, "2");
    dialog.chkReturnable.SetValue(1);
    forms::testing::PickDate(dialog.DTPReturn, Monday.addDays(-3)); // a day past is taken
    Click(dialog.cmdAction);
    // One row was there, so this is number 2 although that row shows 3. Its day is Monday 5
    // January less three days, and the key column stays empty for a new line.
    EXPECT_EQ(owner.Row(1), QStringList({"2", "Drill", "Power drill", "2", "", "Yes", "02 Jan 2026", ""}));
}

} // namespace
} // namespace desk::testing
