#include "desk/records/account_records.h"

#include "platform/db/recordset.h"

namespace desk {

void OpenAccounts(db::Recordset &rs, db::Connection &connection)
{
    rs.Open(QStringLiteral("SELECT * FROM Passwords ORDER BY user_id"), {}, connection, db::CursorType::Keyset,
            db::LockType::Optimistic);
}

} // namespace desk
