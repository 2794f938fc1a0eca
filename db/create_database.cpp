/*
 * Builds the schema in a new database or brings an existing one up to date, running the SQL texts
 * given for the connection's dialect. Creating and upgrading each open a transaction first, do all
 * their work on that same connection and commit last, so an exception on the way skips the commit.
 */
#include "db/create_database.h"

#include "db/delivered_rows.h"
#include "db/demo_rows.h"
#include "db/schema_ddl.h"

#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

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
    // The date is read only here, so it may stay unset when demoRows is false.
    if (options.demoRows)
        InsertDemoRows(connection, options.today);
    transaction.Commit();
}

namespace {

// Adds the columns of Tables() that a table made by an earlier version lacks.
void AddMissingColumns(db::Connection &connection)
{
    for (const Table &table : Tables()) {
        db::Recordset rs;
        // WHERE 1 = 0 matches no row, so no data is fetched, yet the recordset still knows the
        // column names.
        rs.Open("SELECT * FROM " + QString::fromLatin1(table.name.data(), qsizetype(table.name.size())) +
                    " WHERE 1 = 0",
                {}, connection);
        const QStringList present = rs.FieldNames();
        for (const Column &column : table.columns) {
            // PostgreSQL reports unquoted names in lower case; an exact comparison would take
            // DATEIN for missing when datein is there.
            if (!present.contains(QString::fromLatin1(column.name.data(), qsizetype(column.name.size())),
                                  Qt::CaseInsensitive))
                connection.Execute(AddColumnStatement(connection.dialect(), table, column));
        }
    }
}

} // namespace

void UpgradeDatabase(db::Connection &connection)
{
    db::Transaction transaction(connection);
    AddMissingColumns(connection);
    for (const QString &statement : UpgradeStatements(connection.dialect())) {
        try {
            connection.Execute(statement);
        } catch (const core::RuntimeError &e) {
            // Only a duplicate key means that stored rows break a unique index; other errors go up
            // unchanged.
            if (e.Number() != db::errors::DuplicateKey)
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
