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

QStringList RecordBrowse::Column(const QString &name)
{
    QStringList values;
    for (const core::Value &value : rows_.FirstValues(name, PickListRows))
        values << core::Trim(value.ToString());
    return values;
}

} // namespace desk::records
