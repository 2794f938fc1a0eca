/*
 * Shows a recordset in a Qt table view and keeps the highlighted row and the recordset's position
 * in step. Refresh counts the rows and fields into the model, and cell texts are then read from
 * the recordset on demand. Before a paint, FollowRecordset moves the highlight to the recordset's
 * position; when the user changes row, UserMovedTo moves the recordset and fires RowColChange. The
 * flag following_ keeps the first path from setting off the second.
 */
#include "platform/forms/data_grid.h"

#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/db/recordset.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/property_check.h"
#include "platform/forms/twips.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

namespace forms {
namespace {

QString TextOf(const core::Value &value)
{
    if (const auto *date = std::get_if<QDate>(&value.storage()))
        return core::FormatDaySlashMonthYear(*date);
    if (const auto *time = std::get_if<QTime>(&value.storage()))
        return core::FormatLongTime(*time);
    return value.ToString();
}

// The table view that catches up with its recordset before it draws.
class GridView : public QTableView {
public:
    GridView(QWidget *parent, std::function<void()> beforePaint)
        : QTableView(parent), beforePaint_(std::move(beforePaint))
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Must run before the base class draws, so that the highlight is right in this very paint.
        // The callback may move the current row but must not reset the model here.
        beforePaint_();
        QTableView::paintEvent(event);
    }

private:
    std::function<void()> beforePaint_;
};

} // namespace

// The recordset's rows and fields as a table, counted at the last Refresh.
// Each value is read when the view asks for it; a recordset closed or
// shrunk meanwhile reads as empty cells rather than raising.
class RecordsetModel : public QAbstractTableModel {
public:
    explicit RecordsetModel(const DataGrid &grid) : grid_(grid) {}

    // An unbound or closed recordset counts as 0 by 0. The reset makes the view drop its current
    // index and selection, so the caller has to restore the highlight.
    void Reload()
    {
        beginResetModel();
        const db::Recordset *set = grid_.recordset_;
        rows_ = set && set->IsOpen() ? int(set->RecordCount()) : 0;
        columns_ = set && set->IsOpen() ? set->FieldCount() : 0;
        endResetModel();
    }

    // Compares counts only: three rows read and four present is stale, but one row deleted and
    // another added is not. Such changes need a call to Refresh.
    bool Stale() const
    {
        const db::Recordset *set = grid_.recordset_;
        const bool open = set && set->IsOpen();
        return (open ? int(set->RecordCount()) : 0) != rows_ || (open ? set->FieldCount() : 0) != columns_;
    }

    // Qt asks for children of cells too; a flat table has none, so a valid parent gets 0.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : columns_; }

    QString Text(int row, int column) const
    {
        const db::Recordset *set = grid_.recordset_;
        // Checks against the live recordset, since the model's counts may be out of date: with
        // three rows counted and one left, row 2 reads as empty.
        if (!set || !set->IsOpen() || row >= set->RecordCount() || column >= set->FieldCount())
            return {};
        return TextOf(set->ValueAt(row, column));
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return Text(index.row(), index.column());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const db::Recordset *set = grid_.recordset_;
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !set || !set->IsOpen() ||
            section >= set->FieldCount())
            return {};
        return set->FieldName(section);
    }

private:
    const DataGrid &grid_;
    int rows_ = 0;
    int columns_ = 0;
};

// The base class gets the view before model_ exists, so the callback is only stored here and first
// runs when the view paints.
DataGrid::DataGrid(ControlParent parent, const QString &name)
    : Control(parent, name, new GridView(parent.widget, [this] { FollowRecordset(); }), Focus::Takes),
      model_(std::make_unique<RecordsetModel>(*this))
{
    auto *view = Qt<QTableView>();
    view->setModel(model_.get());
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    // Comes after setModel, which gives the view a new selection model; a connection made earlier
    // would hang on the old one.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [this](const QModelIndex &current) {
                         // Skips the grid's own moves, and the invalid index that reports the loss
                         // of a current row.
                         if (!following_ && current.isValid())
                             UserMovedTo(current.row());
                     });
}

// The view goes before the model it shows.
DataGrid::~DataGrid() { delete widget(); }

void DataGrid::SetRecordset(db::Recordset *recordset)
{
    recordset_ = recordset;
    Refresh();
}

void DataGrid::Refresh()
{
    model_->Reload();
    // Needed after the reset, which cleared the highlight.
    FollowRecordset();
}

int DataGrid::Rows() const { return model_->rowCount(); }

int DataGrid::Cols() const { return model_->columnCount(); }

int DataGrid::Row() const
{
    if (!recordset_ || !recordset_->IsOpen())
        return -1;
    const long position = recordset_->AbsolutePosition();
    // The recordset counts from 1 and the grid from 0, so position 3 is row 2.
    return position > 0 ? int(position - 1) : -1;
}

QString DataGrid::TextMatrix(int row, int column) const
{
    // The upper bound is exclusive: with three rows, row 2 passes and row 3 raises.
    CheckIndex(row, 0, Rows());
    CheckIndex(column, 0, Cols());
    return model_->Text(row, column);
}

int DataGrid::ColumnWidth(int column) const
{
    CheckIndex(column, 0, Cols());
    return ToTwips(Qt<QTableView>()->columnWidth(column));
}

void DataGrid::SetColumnWidth(int column, int widthTwips)
{
    CheckIndex(column, 0, Cols());
    if (widthTwips < 0)
        RaiseInvalidPropertyValue();
    Qt<QTableView>()->setColumnWidth(column, ToPixels(widthTwips));
}

void DataGrid::FollowRecordset()
{
    // Stops a nested call while the highlight is being moved below.
    if (following_)
        return;
    if (model_->Stale()) {
        // Not while the view draws: a reset then would pull the rows from under it.
        QTimer::singleShot(0, widget(), [this] { Refresh(); });
    }
    const bool open = recordset_ && recordset_->IsOpen();
    const long position = open ? recordset_->AbsolutePosition() : 0;
    // A position past the counted rows has no row to highlight yet: position 4 with three rows
    // counted gives -1 until the refresh.
    const int row = position > 0 && position <= Rows() ? int(position - 1) : -1;
    auto *view = Qt<QTableView>();
    // Nothing to do when the highlight is already right. This also ends the cycle in which a move
    // causes a paint and the paint calls this again.
    if (view->currentIndex().isValid() ? view->currentIndex().row() == row : row < 0)
        return;
    following_ = true;
    if (row < 0) {
        // Drops the current index as well as the selection.
        view->selectionModel()->clear();
    } else {
        // Keeps the user's column; with no current cell the column is -1 and becomes 0.
        const int column = std::max(view->currentIndex().column(), 0);
        view->selectionModel()->setCurrentIndex(model_->index(row, column),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    following_ = false;
}

void DataGrid::UserMovedTo(int row)
{
    if (!recordset_ || !recordset_->IsOpen())
        return;
    try {
        // May throw, and RowColChange is fired only after it succeeds, so its handlers find the
        // recordset already on the new row.
        recordset_->SetAbsolutePosition(row + 1);
    } catch (const core::RuntimeError &error) {
        ShowError(error);
        // Back to where the recordset still is, once Qt has finished this move.
        QTimer::singleShot(0, widget(), [this] { FollowRecordset(); });
        return;
    }
    Fire(RowColChange);
}

} // namespace forms
