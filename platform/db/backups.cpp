/*
 * Opens a connection again after a restore, trying twice, and turns a second failure into returned
 * text where the restore itself already stands.
 */
#include "platform/db/backups.h"

#include "platform/db/connection.h"

#include "platform/core/runtime_error.h"

namespace db {

void Reopen(Connection &connection, const QString &connectionString)
{
    try {
        connection.Open(connectionString);
    } catch (const core::RuntimeError &) {
        // This failure goes to the caller.
        connection.Open(connectionString);
    }
}

QString ReopenRestored(Connection &connection, const QString &connectionString)
{
    try {
        Reopen(connection, connectionString);
    } catch (const core::RuntimeError &e) {
        return e.Description();
    }
    return {};
}

} // namespace db
