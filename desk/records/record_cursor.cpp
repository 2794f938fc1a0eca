/*
 * Opens a browse of one table over a keyed cursor and turns the first rows of a column into a
 * trimmed pick list of bounded length.
 */
#include "desk/records/record_cursor.h"

#include "platform/core/text.h"

namespace desk::records {

void RecordBrowse::Open(db::Connection &connection, const QString &table, const QStringList &columns,
                        const QString &key)
{
    Close();
    rows_.Open(connection, table, columns, key);
}

void RecordBrowse::Close()
{
    if (rows_.IsOpen())
        rows_.Close();
}

PickList ReadPickList(const std::function<QStringList(int count)> &read)
{
    // With 500 rows the reader gives 500 values and partial stays false; with 501 it gives 501,
    // partial turns true and the last one is cut off.
    PickList list{read(PickListRows + 1)};
    list.partial = list.values.size() > PickListRows;
    if (list.partial)
        list.values.resize(PickListRows);
    return list;
}

PickList PickListOf(db::KeyedCursor &rows, const QString &column)
{
    return ReadPickList([&](int count) {
        QStringList values;
        for (const core::Value &value : rows.FirstValues(column, count))
            values << core::Trim(value.ToString());
        return values;
    });
}

PickList RecordBrowse::Column(const QString &name) { return PickListOf(rows_, name); }

} // namespace desk::records
