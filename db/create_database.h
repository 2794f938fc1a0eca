#pragma once

#include <QDate>
#include <QString>

namespace db {
class Connection;
}

namespace schema {

// Creates every table and index of Tables() on the open connection, for its
// engine. Runs inside the caller's transaction, if any. The database must not
// hold these tables yet. Raises what the connection raises.
void CreateTables(db::Connection &connection);

struct CreateOptions {
    QString adminPassword; // required: the ADMIN account's password
    bool demoRows = false; // add the demonstration rows
    QDate today;           // the day the demonstration visits are relative to
};

// Makes a complete database on the open connection: the tables, the delivered
// rows and, when asked, the demonstration rows, all in one transaction, so a
// failure leaves nothing behind. Raises what the connection raises.
void CreateDatabase(db::Connection &connection, const CreateOptions &options);

// Brings a database made by an earlier version to this version's columns
// (each one missing is added, empty) and indexes (UpgradeStatements), in one
// transaction: when a unique index cannot be
// made because rows hold a value twice, it raises Unspecified saying so and
// the database stays as it was. Raises what the connection raises otherwise.
void UpgradeDatabase(db::Connection &connection);

} // namespace schema
