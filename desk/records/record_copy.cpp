/*
 * Opens a cursor over the chosen table and columns, first closing rows still open, so one
 * RecordBrowse can be reused.
 */
#include "desk/records/record_copy.h"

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

} // namespace desk::records
