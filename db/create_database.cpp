#include "create_database.h"

#include "delivered_rows.h"
#include "demo_rows.h"
#include "schema_ddl.h"

#include "db/connection.h"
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

} // namespace schema
