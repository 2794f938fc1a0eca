/*
 * Removes a confirmed line from a list while keeping a selection, and sets a combo to a text it
 * may not hold yet.
 */
#include "desk/gate/line_list.h"

#include "desk/common/combo_procedures.h"
#include "desk/common/prompts.h"

#include "platform/forms/list_view.h"
#include "platform/forms/lists.h"
#include "platform/forms/msgbox.h"

#include <algorithm>

namespace desk::gate {

bool ConfirmRemoveSelectedLine(forms::ListView &list)
{
    const int row = list.SelectedIndex();
    if (row < 0)
        return false;
    if (!Ask(QStringLiteral("Confirm to REMOVE the selected line items?")))
        return false;
    list.RemoveItem(row);
    // With three rows, removing row 2 selects row 1, and removing row 0 selects the new row 0. An
    // emptied list is skipped.
    if (list.ListCount() > 0)
        list.SetSelectedIndex(std::min(row, list.ListCount() - 1));
    return true;
}

void ShowInList(forms::ComboBox &combo, const QString &text)
{
    if (!ComboContains(combo, text))
        combo.AddItem(text);
    combo.SetText(text);
}

} // namespace desk::gate
