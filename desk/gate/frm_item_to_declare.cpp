/*
 * Edits one line of a caller's goods list: with no model given it adds a row, otherwise it
 * rewrites the selected one. InitParameter has to run before Form_Load, which takes the mode from
 * the stored model, and the button's caption then carries that mode to the click. The list and the
 * remove button are held as references, so both must outlive the window.
 */
#include "frm_item_to_declare.h"

#include "gate_text.h"
#include "handler_guards.h"

#include "core/text.h"
#include "forms/list_view.h"

namespace desk::gate {

frmItemToDeclare::frmItemToDeclare(forms::ListView &lines, forms::CommandButton &remove)
    : forms::Window(QStringLiteral("frmItemToDeclare")), lines_(lines), remove_(remove)
{
    SetCaption(QStringLiteral("Item Declaration"));
    SetClientSize(6480, 2460);
    fields.Place(240, 2280, 240, 420, 3960);
    cmdAction.Move(3240, 1980, 1455, 375);
    cmdCancel.Move(4800, 1980, 1455, 375);
    SetDefaultButton(&cmdAction);
    SetCancelButton(&cmdCancel);
    cmdAction.Click = [this] { Trapped([this] { cmdAction_Click(); }); };
    cmdCancel.Click = [this] { Unload(); };
}

void frmItemToDeclare::InitParameter(const QString &model, const QString &description, const QString &quantity,
                                     const QString &remarks)
{
    model_ = core::Trim(model);
    description_ = core::Trim(description);
    quantity_ = QuantityOfShown(core::Trim(quantity));
    remarks_ = core::Trim(remarks);
}

void frmItemToDeclare::Form_Load()
{
    const bool update = !model_.isEmpty();
    cmdAction.SetCaption(update ? QStringLiteral("Update") : QStringLiteral("Add"));
    if (update)
        fields.Show(model_, description_, quantity_, remarks_);
}

void frmItemToDeclare::cmdAction_Click()
{
    if (!fields.ValidateLine())
        return;
    int row = lines_.SelectedIndex();
    if (cmdAction.Caption() == QLatin1String("Add")) {
        // Counted before the row is added, so a list of two rows gives the new one number 3.
        const QString number = QString::number(lines_.ListCount() + 1);
        row = lines_.AddItem({number});
        // Only an added row gets these two columns; an update leaves the selected row's own values
        // in place.
        lines_.SetSubItem(row, item_column::RefNo, QStringLiteral("0"));
        lines_.SetSubItem(row, item_column::ActualLineNo, number);
    } else if (row < 0) {
        // An update with nothing selected writes nothing and leaves the window open.
        return;
    }
    lines_.SetSubItem(row, item_column::Model, core::Trim(fields.txtModel.Text()));
    lines_.SetSubItem(row, item_column::Description, core::Trim(fields.txtDesc.Text()));
    lines_.SetSubItem(row, item_column::Qty, fields.txtQty.Text());
    lines_.SetSubItem(row, item_column::Remarks, core::Trim(fields.txtRemarks.Text()));
    remove_.SetEnabled(true);
    Unload();
}

} // namespace desk::gate
