#include "platform/db/backups.h"

#include "platform/db/connection.h"

#include "platform/core/runtime_error.h"

namespace db {

void reopen(Connection &connection, const QString &connectionString)
{
    try {
        connection.Open(connectionString);
    } catch (const core::RuntimeError &) {
        connection.Open(connectionString);
    }
}

QString ReopenRestored(Connection &connection, const QString &connectionString)
{
    try {
        reopen(connection, connectionString);
    } catch (const core::RuntimeError &e) {
        return e.description();
    }
    return {};
}

} // namespace db
