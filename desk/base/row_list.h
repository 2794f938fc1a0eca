#pragma once

// The rows of a query as a list of values: how the records modules hand
// what they read to the windows.

#include "platform/db/params.h"
#include "platform/db/recordset.h"

#include <QString>

#include <type_traits>
#include <vector>

namespace db {
class Connection;
}

namespace desk {

// Each row of the query, read once from the first, made a value by
// valueOf (called with the recordset standing on the row), in the query's
// order. Errors pass to the caller.
template <class ValueOf>
auto RowList(db::Connection &connection, const QString &sql, const db::Params &params, ValueOf &&valueOf)
{
    db::Recordset rs;
    rs.Open(sql, params, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    std::vector<std::invoke_result_t<ValueOf &, const db::Recordset &>> rows;
    for (; !rs.Eof(); rs.MoveNext())
        rows.push_back(valueOf(std::as_const(rs)));
    return rows;
}

} // namespace desk
