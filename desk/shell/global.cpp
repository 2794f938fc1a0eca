/*
 * Owns the program's one database connection; a reference from DbConnection() dangles once
 * ReleaseConnection() has run, so fetch it afresh.
 */
#include "global.h"

#include "db/connection.h"

#include <memory>

namespace desk::global {

namespace {
std::unique_ptr<db::Connection> connection;
}

db::Connection &DbConnection()
{
    if (!connection)
        connection = std::make_unique<db::Connection>();
    return *connection;
}

void ReleaseConnection()
{
    connection.reset();
}

} // namespace desk::global
