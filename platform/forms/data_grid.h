#pragma once

#include "platform/forms/control.h"

#include <memory>

namespace db {
class Recordset;
}

namespace forms {

class RecordsetModel;

// A read-only grid over a recordset: a column for each field, headed with
// the field's name, and a row for each row the recordset's filter lets
// through. Texts are the fields' values as the desk shows them: dates
// "dd/MM/yyyy", times "h:nn:ss AM/PM", Null empty.
//
// The grid borrows the recordset: bind it with SetRecordset and unbind it
// (SetRecordset(nullptr)) before the recordset goes. The highlighted row
// follows the recordset's position whenever the grid is drawn; clicking a row (or moving with the keys) moves the recordset there
// and fires RowColChange. A move the recordset refuses (an edit it cannot
// write) shows the common error box and leaves the row where it was.
// Values are read as they are drawn; after rows are added, deleted,
// filtered or queried again, Refresh() reads the rows and fields anew (a
// change of their count is noticed when the grid is next drawn, too).
class DataGrid : public Control {
public:
    DataGrid(ControlParent parent, const QString &name);
    ~DataGrid() override;

    db::Recordset *Recordset() const { return recordset_; }
    void SetRecordset(db::Recordset *recordset);
    void Refresh();

    // Counts as last read (Refresh); 0 when unbound or the set is closed.
    int Rows() const;
    int Cols() const;
    // The recordset's current row from 0, -1 at BOF or EOF or unbound.
    int Row() const;
    // The text shown in a cell; raises core::RuntimeError 380 outside the grid.
    QString TextMatrix(int row, int column) const;

    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int widthTwips);

    std::function<void()> RowColChange;

private:
    friend class RecordsetModel;
    void FollowRecordset();
    void UserMovedTo(int row);

    db::Recordset *recordset_ = nullptr;
    std::unique_ptr<RecordsetModel> model_;
    bool following_ = false; // the grid moves itself to the recordset's row
};

} // namespace forms
