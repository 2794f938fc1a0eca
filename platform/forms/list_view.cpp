/*
 * Shows a flat table of rows on a QTreeWidget, which itself holds the texts, the selection and the
 * check states; the control adds only checkBoxes_. The constructor's connections turn Qt's signals
 * into ItemClick, ItemCheck and DblClick. Methods whose changes must go unreported block the
 * tree's signals while they work, and the others let the signals through, so that code and user
 * raise the same events. Row and column indexes are checked before the tree is touched.
 */
#include "platform/forms/list_view.h"

#include "platform/forms/property_check.h"
#include "platform/forms/qt_alignment.h"
#include "platform/forms/twips.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace forms {
namespace {

// The check state a row had when ItemCheck last saw it, so that a change of
// a text (which Qt reports the same way) is not taken for a check.
constexpr int ReportedCheckRole = Qt::UserRole + 1;
// Kept on the header item for each column, so that MakeItem can align rows that are added after
// the column.
constexpr int AlignmentRole = Qt::UserRole + 2;

QTreeWidget *Tree(const ListView &view) { return static_cast<QTreeWidget *>(view.widget()); }

} // namespace

ListView::ListView(ControlParent parent, const QString &name)
    : Control(parent, name, new QTreeWidget(parent.widget), Focus::Takes)
{
    auto *tree = Tree(*this);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A stretched last column would take the space left over, and ColumnWidth would no longer give
    // the width that was set.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionsMovable(false);
    // A new QTreeWidget has one column already; without this the first AddColumn would return 1.
    tree->setColumnCount(0);
    // Qt reports a move to another column of the same row too; only another
    // row is another item.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [this, tree](QTreeWidgetItem *item, QTreeWidgetItem *previous) {
                         if (item && item != previous) {
                             // SelectedIndex gives -1 for a current row that is not selected, so
                             // the row is selected before a handler can ask.
                             item->setSelected(true);
                             Fire(ItemClick, tree->indexOfTopLevelItem(item));
                         }
                     });
    // The current cell stays in the item's column, where its check box is:
    // Space after a click elsewhere on the row turns that over.
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, tree, [tree](const QModelIndex &at) {
        // NoUpdate moves the current cell and leaves the selection alone. The move comes back here
        // with column 0 and ends.
        if (at.isValid() && at.column() != 0)
            tree->selectionModel()->setCurrentIndex(at.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
    });
    QObject::connect(tree, &QTreeWidget::itemChanged, tree, [this, tree](QTreeWidgetItem *item, int column) {
        if (column != 0 || !checkBoxes_)
            return;
        const QVariant state = item->data(0, Qt::CheckStateRole);
        // A text change in column 0 finds both states equal and stops here.
        if (state == item->data(0, ReportedCheckRole))
            return;
        {
            // Storing the state would itself raise itemChanged. It is stored before ItemCheck
            // fires, so a handler that changes the item's text causes no second event, and the
            // block ends first, so that checks the handler sets are still reported.
            const QSignalBlocker quiet(tree);
            item->setData(0, ReportedCheckRole, state);
        }
        Fire(ItemCheck, tree->indexOfTopLevelItem(item));
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this] { Fire(DblClick); });
}

int ListView::AddColumn(const QString &text, int widthTwips, Alignment alignment)
{
    auto *tree = Tree(*this);
    const int column = tree->columnCount();
    const QSignalBlocker quiet(tree);
    tree->setColumnCount(column + 1);
    tree->headerItem()->setText(column, text);
    tree->headerItem()->setTextAlignment(column, QtAlignment(alignment));
    tree->headerItem()->setData(column, AlignmentRole, int(QtAlignment(alignment)));
    for (int row = 0; row < ListCount(); ++row)
        tree->topLevelItem(row)->setTextAlignment(column, QtAlignment(alignment));
    // Comes after the column count has grown, since SetColumnWidth checks the index against it.
    SetColumnWidth(column, widthTwips);
    return column;
}

void ListView::ClearColumns() { Tree(*this)->setColumnCount(0); }

int ListView::ColumnCount() const { return Tree(*this)->columnCount(); }

QString ListView::ColumnText(int column) const
{
    CheckColumn(column, 0);
    return Tree(*this)->headerItem()->text(column);
}

int ListView::ColumnWidth(int column) const
{
    CheckColumn(column, 0);
    const auto *tree = Tree(*this);
    // A hidden column reads as 0, the same value that hides it in SetColumnWidth.
    return tree->isColumnHidden(column) ? 0 : ToTwips(tree->columnWidth(column));
}

void ListView::SetColumnWidth(int column, int widthTwips)
{
    CheckColumn(column, 0);
    if (widthTwips < 0)
        RaiseInvalidPropertyValue();
    auto *tree = Tree(*this);
    tree->setColumnHidden(column, widthTwips == 0);
    if (widthTwips > 0)
        tree->setColumnWidth(column, ToPixels(widthTwips));
}

int ListView::AddItem(const QStringList &texts) { return AddItems({texts}); }

int ListView::AddItems(const QList<QStringList> &rows)
{
    auto *tree = Tree(*this);
    const QSignalBlocker quiet(tree);
    QTreeWidgetItem *current = tree->currentItem();
    // Taken before the rows join, so it is the index of the first new one: 3 when three rows are
    // there already.
    const int first = ListCount();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const QStringList &texts : rows)
        items << MakeItem(texts);
    tree->addTopLevelItems(items);
    // Puts back the current item from before the rows were added, or none; with signals blocked,
    // no ItemClick comes of it.
    tree->setCurrentItem(current);
    if (!current)
        tree->clearSelection();
    return first;
}

// A row made whole before it joins the list, so that its alignments and its
// check box cost no change notice each.
QTreeWidgetItem *ListView::MakeItem(const QStringList &texts) const
{
    auto *item = new QTreeWidgetItem(texts);
    const QTreeWidgetItem *header = Tree(*this)->headerItem();
    // Covers each column, even those the row has no text for, so a sub-item set later is aligned
    // too.
    for (int column = 0; column < ColumnCount(); ++column)
        item->setTextAlignment(column, Qt::Alignment(header->data(column, AlignmentRole).toInt()));
    if (checkBoxes_) {
        item->setCheckState(0, Qt::Unchecked);
        // Both states start equal; otherwise the first text change in column 0 would be taken for
        // a check.
        item->setData(0, ReportedCheckRole, item->data(0, Qt::CheckStateRole));
    }
    return item;
}

void ListView::RemoveItem(int row)
{
    CheckRow(row);
    auto *tree = Tree(*this);
    const QSignalBlocker quiet(tree);
    // With no current item the lookup gives -1, which never equals a row that passed CheckRow.
    const bool wasSelected = tree->indexOfTopLevelItem(tree->currentItem()) == row;
    // takeTopLevelItem hands the item over to the caller, so it must be deleted here.
    delete tree->takeTopLevelItem(row);
    // Qt may make a neighbouring row current when the current one goes; clearing both leaves none
    // selected.
    if (wasSelected) {
        tree->setCurrentItem(nullptr);
        tree->clearSelection();
    }
}

void ListView::Clear()
{
    const QSignalBlocker quiet(widget());
    // Removes the rows only; the columns and the check box setting stay for rows added later.
    Tree(*this)->clear();
}

int ListView::ListCount() const { return Tree(*this)->topLevelItemCount(); }

QString ListView::ItemText(int row) const
{
    CheckRow(row);
    return Tree(*this)->topLevelItem(row)->text(0);
}

void ListView::SetItemText(int row, const QString &text)
{
    CheckRow(row);
    Tree(*this)->topLevelItem(row)->setText(0, text);
}

QString ListView::SubItem(int row, int column) const
{
    CheckRow(row);
    CheckColumn(column, 1);
    return Tree(*this)->topLevelItem(row)->text(column);
}

void ListView::SetSubItem(int row, int column, const QString &text)
{
    CheckRow(row);
    CheckColumn(column, 1);
    Tree(*this)->topLevelItem(row)->setText(column, text);
}

int ListView::SelectedIndex() const
{
    const auto *tree = Tree(*this);
    QTreeWidgetItem *item = tree->currentItem();
    // The index is looked up from the item at each call, so it follows the row: a selection at 2
    // reads 1 once row 0 is removed.
    return item && item->isSelected() ? tree->indexOfTopLevelItem(item) : -1;
}

void ListView::SetSelectedIndex(int row)
{
    CheckIndex(row, -1, ListCount());
    auto *tree = Tree(*this);
    if (row < 0) {
        const QSignalBlocker quiet(tree);
        tree->setCurrentItem(nullptr);
        tree->clearSelection();
        return;
    }
    // Signals stay on here, so ItemClick fires through currentItemChanged; choosing the row that
    // is already current changes nothing and fires nothing.
    tree->setCurrentItem(tree->topLevelItem(row));
}

void ListView::SetCheckBoxes(bool checkBoxes)
{
    // Going on with an unchanged setting would reset each row's check to unchecked.
    if (checkBoxes == checkBoxes_)
        return;
    checkBoxes_ = checkBoxes;
    auto *tree = Tree(*this);
    const QSignalBlocker quiet(tree);
    for (int row = 0; row < ListCount(); ++row) {
        QTreeWidgetItem *item = tree->topLevelItem(row);
        // An empty QVariant takes the check box away, while a state, even Unchecked, makes Qt draw
        // one.
        const QVariant state = checkBoxes ? QVariant(int(Qt::Unchecked)) : QVariant();
        item->setData(0, Qt::CheckStateRole, state);
        item->setData(0, ReportedCheckRole, state);
    }
}

bool ListView::Checked(int row) const
{
    CheckRow(row);
    return checkBoxes_ && Tree(*this)->topLevelItem(row)->checkState(0) == Qt::Checked;
}

void ListView::SetChecked(int row, bool checked)
{
    CheckRow(row);
    // Without check boxes the call is ignored, as setting a state would make a box appear. A row
    // out of range raises all the same.
    if (checkBoxes_)
        Tree(*this)->topLevelItem(row)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void ListView::CheckRow(int row) const { CheckIndex(row, 0, ListCount()); }

// With lowest 1 the item text's column is refused: of four columns, 1 to 3 pass.
void ListView::CheckColumn(int column, int lowest) const { CheckIndex(column, lowest, ColumnCount()); }

} // namespace forms
