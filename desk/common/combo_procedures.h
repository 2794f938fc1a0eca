#pragma once

#include "desk/records/record_cursor.h"

#include "platform/core/value.h"

#include <QString>
#include <QStringList>

namespace db {
class Recordset;
}
namespace forms {
class ComboBox;
class Control;
} // namespace forms

// Procedures that fill and test the desk's controls.
namespace desk {

// Sets the control's default property (the text of a text box or combo, the
// caption of a label) to value, "" for Null. A control without one raises
// 438. No trap.
void SetControlValue(forms::Control &control, const core::Value &value);

// True when one entry of the combo's list equals text (exact, case-sensitive).
bool ComboContains(const forms::ComboBox &combo, const QString &text);

// Empties the combo and fills its list with items, in order, none selected
// and no text, in one insertion however long the list.
void FillList(forms::ComboBox &combo, const QStringList &items);
// The same with a column of every row of rs, as text.
void FillList(forms::ComboBox &combo, const db::Recordset &rs, const QString &column);

// What a box whose pick list is partial says, as its tip and, while it is
// empty, in the box itself.
QString PartialPickListNote();

// Empties the combo and fills its list with the pick list, in order; when
// the list is partial the box says so (PartialPickListNote), else nothing.
void FillPickList(forms::ComboBox &combo, const records::PickList &list);

} // namespace desk
