#include "create_database.h"

#include "delivered_rows.h"
#include "demo_rows.h"
#include "schema_ddl.h"

#include "core/runtime_error.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/transaction.h"

namespace schema {

void CreateTables(db::Connection &connection)
{
    for (const QString &statement : CreateStatements(connection.dialect()))
        connection.Execute(statement);
}

void CreateDatabase(db::Connection &connection, const CreateOptions &options)
{
    db::Transaction transaction(connection);
    CreateTables(connection);
    InsertDeliveredRows(connection, options.adminPassword);
    if (options.demoRows)
        InsertDemoRows(connection, options.today);
    transaction.Commit();
}

void UpgradeDatabase(db::Connection &connection)
{
    db::Transaction transaction(connection);
    for (const QString &statement : UpgradeStatements(connection.dialect())) {
        try {
            connection.Execute(statement);
        } catch (const core::RuntimeError &e) {
            if (e.number() != db::errors::DuplicateKey)
                throw;
            throw core::RuntimeError(core::errors::Unspecified,
                                     "Cannot run \"" + statement +
                                         "\": rows hold one value twice (two visits on site with one badge, "
                                         "one visitor on site twice, or two black-list entries in force for one "
                                         "number). Check those visits out or release the entry, then run it again.");
        }
    }
    transaction.Commit();
}

} // namespace schema
