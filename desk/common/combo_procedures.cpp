/*
 * Sets a control's text according to its kind, looks entries up in a combo and fills combos in
 * bulk. Both the recordset form of FillList and FillPickList end in the FillList that takes
 * strings, which works on the Qt box behind the combo. FillPickList then adds or removes the note
 * on partial lists.
 */
#include "desk/common/combo_procedures.h"

#include "platform/core/runtime_error.h"
#include "platform/db/recordset.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace desk {

void SetControlValue(forms::Control &control, const core::Value &value)
{
    const QString text = value.ToString();
    if (auto *box = dynamic_cast<forms::TextBox *>(&control))
        box->SetText(text);
    else if (auto *combo = dynamic_cast<forms::ComboBox *>(&control))
        combo->SetText(text);
    else if (auto *label = dynamic_cast<forms::Label *>(&control))
        label->SetCaption(text);
    else
        throw core::RuntimeError(438, QStringLiteral("Object doesn't support this property or method"));
}

// Scans from the top and stops at the first match; an empty list gives false, even for an empty
// text.
bool ComboContains(const forms::ComboBox &combo, const QString &text)
{
    for (int i = 0; i < combo.ListCount(); ++i) {
        if (combo.List(i) == text)
            return true;
    }
    return false;
}

QString PartialPickListNote()
{
    return QStringLiteral("Only the first %1 are listed: type any other.").arg(records::PickListRows);
}

void FillList(forms::ComboBox &combo, const QStringList &items)
{
    combo.Clear();
    auto *box = qobject_cast<QComboBox *>(combo.widget());
    // In one insertion, as AddItem leaves the box (no item selected, no
    // text): item by item costs a model change each, most of the time a
    // long list takes.
    const QSignalBlocker quiet(box);
    box->addItems(items);
    // Qt may select the first item when items enter an empty box, so the selection is taken back.
    box->setCurrentIndex(-1);
    if (box->isEditable())
        box->setEditText(QString());
}

void FillList(forms::ComboBox &combo, const db::Recordset &rs, const QString &column)
{
    // The column is looked up once and its index serves every row.
    const int field = rs.FieldIndex(column);
    QStringList items;
    items.reserve(rs.RecordCount());
    for (qint64 row = 0; row < rs.RecordCount(); ++row)
        items << rs.ValueAt(row, field).ToString();
    FillList(combo, items);
}

void FillPickList(forms::ComboBox &combo, const records::PickList &list)
{
    FillList(combo, list.values);
    auto *box = qobject_cast<QComboBox *>(combo.widget());
    // A complete list gives an empty note, which also wipes the note an earlier partial list left
    // on this box.
    const QString note = list.partial ? PartialPickListNote() : QString();
    box->setToolTip(note);
    box->view()->setToolTip(note);
    // lineEdit() is null for a box that is not editable.
    if (QLineEdit *edit = box->lineEdit())
        edit->setPlaceholderText(note);
}

} // namespace desk
