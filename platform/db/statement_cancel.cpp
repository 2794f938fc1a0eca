/*
 * Takes its canceller from the connection's dialect while the connection is open, with its answer
 * bound.
 */
#include "platform/db/statement_cancel.h"

#include "platform/db/connection.h"

#include <QSqlDatabase>

namespace db {

StatementCancel::StatementCancel(const Connection &connection)
{
    connection.RequireOpen();
    cancel_ = connection.dialect().Canceller(connection.Database(), connection.bounds_.Answer());
}

} // namespace db
