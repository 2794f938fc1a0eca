#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace schema {

// Inserts the rows every database is delivered with: the tracking code names
// and the level-1 account ADMIN, whose stored password is the hashed form of
// adminPassword. Raises what the connection raises.
void InsertDeliveredRows(db::Connection &connection, const QString &adminPassword);

} // namespace schema
