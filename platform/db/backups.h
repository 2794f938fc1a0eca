#pragma once

// Internal to the db layer: each engine's backup and restore, behind
// Dialect's calls of the same names (dialect.h says what they do).

#include <QString>
#include <QStringList>
#include <functional>

namespace db {

class Connection;
struct DataLink;

namespace sqlite {
QString BackupFileName(const DataLink &link);
void BackUp(Connection &connection, const QString &file);
QStringList BackupTables(const QString &file);
QString Restore(Connection &connection, const QString &file, const std::function<void(const QString &)> &accept);
} // namespace sqlite

namespace postgres {
QString BackupFileName(const DataLink &link);
void BackUp(Connection &connection, const QString &file);
QStringList BackupTables(const QString &file);
QString Restore(Connection &connection, const QString &file, const std::function<void(const QString &)> &accept);
} // namespace postgres

// Opens the connection again on connectionString after a restore's swap or
// refusal; one retry rides out a passing failure. Raises the second one.
void Reopen(Connection &connection, const QString &connectionString);

// The same after the swap, which is done whatever follows: "" once the
// connection is open, else the failure's description.
QString ReopenRestored(Connection &connection, const QString &connectionString);

} // namespace db
