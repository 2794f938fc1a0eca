/*
 * Runs a query and gathers the first column of its rows into a string list, with a second form
 * that trims the finished list.
 */
#include "desk/base/text_column.h"

#include "platform/core/text.h"
#include "platform/db/recordset.h"

namespace desk {

QStringList TextColumn(db::Connection &connection, const QString &sql, const db::Params &params)
{
    db::Recordset rs;
    rs.Open(sql, params, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    QStringList texts;
    for (; !rs.Eof(); rs.MoveNext())
        texts << rs.Field(0).ToString();
    return texts;
}

QStringList TrimmedTextColumn(db::Connection &connection, const QString &sql, const db::Params &params)
{
    // Blank texts stay in the list as empty strings, so entries still match the rows one for one.
    QStringList texts = TextColumn(connection, sql, params);
    for (QString &text : texts)
        text = core::Trim(text);
    return texts;
}

} // namespace desk
