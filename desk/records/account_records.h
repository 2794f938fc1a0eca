#pragma once

// The desk's user accounts (Passwords), as the password window keeps them.

namespace db {
class Connection;
class Recordset;
}

namespace desk {

// Opens rs on every account, by user id, for the window to browse and change
// in place.
void OpenAccounts(db::Recordset &rs, db::Connection &connection);

} // namespace desk
