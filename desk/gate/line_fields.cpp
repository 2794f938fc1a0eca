/*
 * Holds the four entry boxes that both line dialogs share and moves a line between them and the
 * owner's list. A dialog places the boxes, fills them with Show for an update, and on its action
 * button is to call ValidateLine before WriteLine, because WriteLine itself checks no text.
 */
#include "desk/gate/line_fields.h"

#include "desk/gate/gate_text.h"

#include "desk/common/input_filters.h"
#include "desk/common/prompts.h"

#include "platform/core/text.h"
#include "platform/forms/list_view.h"

namespace desk::gate {

LineFields::LineFields(forms::ControlParent parent)
    : lblModel(parent, QStringLiteral("lblModel"), QStringLiteral("Model/Serial No./Type:")),
      txtModel(parent, QStringLiteral("txtModel")),
      lblDesc(parent, QStringLiteral("lblDesc"), QStringLiteral("Item Description:")),
      txtDesc(parent, QStringLiteral("txtDesc")),
      lblQty(parent, QStringLiteral("lblQty"), QStringLiteral("Quantity:")),
      txtQty(parent, QStringLiteral("txtQty")),
      lblRemarks(parent, QStringLiteral("lblRemarks"), QStringLiteral("Remarks:")),
      txtRemarks(parent, QStringLiteral("txtRemarks"))
{
    txtModel.SetMaxLength(30);
    txtDesc.SetMaxLength(50);
    txtQty.SetMaxLength(QuantityDigits);
    txtRemarks.SetMaxLength(50);
    // Keys other than digits are dropped as they are typed; a paste is kept
    // as it is and refused by ValidateLine, never changed into a quantity
    // that was not given.
    txtQty.KeyPress = [](int &keyAscii) { FilterKeyAscii(DigitsOnly, keyAscii); };
}

void LineFields::Place(int labelLeft, int boxLeft, int top, int rowStep, int boxWidth)
{
    // The order here is the order on screen, from top to bottom.
    const std::pair<forms::Label *, forms::TextBox *> rows[] = {
        {&lblModel, &txtModel}, {&lblDesc, &txtDesc}, {&lblQty, &txtQty}, {&lblRemarks, &txtRemarks}};
    for (const auto &[label, box] : rows) {
        // The label sits 30 twips lower than its box to line up with the text, and ends 60 twips
        // before it. With labelLeft 120 and boxLeft 2000 it is 1820 wide.
        label->Move(labelLeft, top + 30, boxLeft - labelLeft - 60, 255);
        // The quantity has a short fixed width; the other boxes take the width given.
        box->Move(boxLeft, top, box == &txtQty ? 615 : boxWidth, 315);
        top += rowStep;
    }
}

void LineFields::Show(const LineValues &line)
{
    txtModel.SetText(line.model);
    txtDesc.SetText(line.description);
    txtQty.SetText(QString::number(line.quantity));
    txtRemarks.SetText(line.remarks);
}

int LineFields::WriteLine(forms::ListView &lines, bool add) const
{
    // The count is read before the row is added, so an empty list gives number 1 and a list of
    // three gives 4.
    const int row = add ? lines.AddItem({QString::number(lines.ListCount() + 1)}) : lines.SelectedIndex();
    // An update with no row selected ends here, before a cell is written.
    if (row < 0)
        return row;
    // Just these four columns are set, so on an update the number and the owner's further columns
    // keep their values.
    lines.SetSubItem(row, line_column::Model, core::Trim(txtModel.Text()));
    lines.SetSubItem(row, line_column::Description, core::Trim(txtDesc.Text()));
    lines.SetSubItem(row, line_column::Qty, txtQty.Text());
    lines.SetSubItem(row, line_column::Remarks, core::Trim(txtRemarks.Text()));
    return row;
}

bool LineFields::ValidateLine()
{
    if (core::Trim(txtModel.Text()).isEmpty())
        return RefuseEntry(QStringLiteral("Model/SerialNo/Type cannot be blank!"), txtModel);
    if (core::Trim(txtDesc.Text()).isEmpty())
        return RefuseEntry(QStringLiteral("Item Description cannot be blank!"), txtDesc);
    const QString quantity = core::Trim(txtQty.Text());
    if (quantity.isEmpty())
        return RefuseEntry(QStringLiteral("Quantity cannot be blank!"), txtQty);
    // No value means that the text is not a plain number in range, as with "-1" or "9x8". "000"
    // does give a value, 0, and is refused by the next check with its own message.
    const std::optional<int> taken = ParseQuantity(quantity);
    if (!taken)
        return RefuseEntry(QStringLiteral("Quantity must be a whole number from 1 to %1!").arg(MaxQuantity), txtQty);
    if (*taken < 1)
        return RefuseEntry(QStringLiteral("Quantity must be greater than 0!"), txtQty);
    return true;
}

} // namespace desk::gate
