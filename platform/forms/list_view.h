#pragma once

#include "platform/forms/control.h"

#include <QStringList>

class QTreeWidgetItem;

namespace forms {

// A list view in report mode: column headers over rows, each row an item
// text (column 0) and a sub-item text for each further column. Rows and
// columns count from 0; calls that take a row or column index raise
// core::RuntimeError 380 outside the range.
//
// Column widths are in twips; a column of width 0 is hidden but keeps its
// header text and its cells' texts. The selected item is -1 while none is;
// adding items leaves it as it is, removing the selected item leaves none.
// ItemClick fires when another item becomes selected, by the user or by
// code. With CheckBoxes each row has a check box; ItemCheck fires whenever
// a row's check changes, by the user (click or Space) or by code. DblClick
// fires when the user double-clicks a row (after the clicks selected it).
class ListView : public Control {
public:
    ListView(ControlParent parent, const QString &name);

    // Appends a column and returns its index.
    int AddColumn(const QString &text, int widthTwips, Alignment alignment = Alignment::Left);
    void ClearColumns();
    int ColumnCount() const;
    QString ColumnText(int column) const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int widthTwips);

    // Appends a row: the item text, then sub-items for columns 1, 2, ...
    // Returns its index.
    int AddItem(const QStringList &texts);
    // Appends the rows at once (far quicker than one by one for long lists);
    // returns the index of the first.
    int AddItems(const QList<QStringList> &rows);
    void RemoveItem(int row);
    void Clear();
    int ListCount() const;
    QString ItemText(int row) const;
    void SetItemText(int row, const QString &text);
    // column 1 .. ColumnCount()-1; a sub-item never set reads "".
    QString SubItem(int row, int column) const;
    void SetSubItem(int row, int column, const QString &text);

    int SelectedIndex() const;
    // -1 selects none.
    void SetSelectedIndex(int row);

    bool CheckBoxes() const { return checkBoxes_; }
    void SetCheckBoxes(bool checkBoxes);
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);

    std::function<void(int row)> ItemClick;
    std::function<void(int row)> ItemCheck;
    std::function<void()> DblClick;

private:
    void CheckRow(int row) const;
    void CheckColumn(int column, int lowest) const;
    QTreeWidgetItem *MakeItem(const QStringList &texts) const;

    bool checkBoxes_ = false;
};

} // namespace forms
