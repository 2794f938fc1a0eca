#include "desk/gate/goods/frm_item_to_declare.h"

#include "desk/gate/gate_text.h"
#include "desk/gate/handler_guards.h"

#include "platform/core/text.h"
#include "platform/forms/list_view.h"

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
    handed_ = {core::Trim(model), core::Trim(description), QuantityOfShown(core::Trim(quantity)), core::Trim(remarks)};
}

void frmItemToDeclare::Form_Load()
{
    const bool update = !handed_.model.isEmpty();
    cmdAction.SetCaption(update ? QStringLiteral("Update") : QStringLiteral("Add"));
    if (update)
        fields.Show(handed_);
}

void frmItemToDeclare::cmdAction_Click()
{
    if (!fields.ValidateLine())
        return;
    const bool add = cmdAction.Caption() == QLatin1String("Add");
    const int row = fields.WriteLine(lines_, add);
    if (row < 0)
        return;
    if (add) {
        lines_.SetSubItem(row, item_column::RefNo, QStringLiteral("0"));
        lines_.SetSubItem(row, item_column::ActualLineNo, lines_.ItemText(row));
    }
    remove_.SetEnabled(true);
    Unload();
}

} // namespace desk::gate
