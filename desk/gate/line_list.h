#pragma once

// What the gate windows do alike with their lists and drop-down lists.

#include <QString>

namespace forms {
class ComboBox;
class ListView;
} // namespace forms

namespace desk::gate {

// Asks "Confirm to REMOVE the selected line items?" for the selected row and,
// unless the answer is No, removes it; the row that takes its place (the
// last one when the removed row was last) becomes selected. Nothing happens
// without a selected row. Answers whether a row was removed.
bool ConfirmRemoveSelectedLine(forms::ListView &list);

// Makes text the combo's choice, adding it to the list first when the list
// does not hold it (a drop-down list shows only its own entries).
void ShowInList(forms::ComboBox &combo, const QString &text);

} // namespace desk::gate
