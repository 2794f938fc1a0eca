#include "desk/records/account_records.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::records {

void OpenAccounts(db::Recordset &rs, db::Connection &connection)
{
    rs.Open(QStringLiteral("SELECT * FROM Passwords ORDER BY user_id"), {}, connection, db::CursorType::Keyset,
            db::LockType::Optimistic);
}

void OpenLoginAccount(db::Recordset &rs, db::Connection &connection, const QString &userId)
{
    rs.Open(QStringLiteral("SELECT * FROM Passwords WHERE user_id = ? AND user_level IN (1, 2)"), {userId}, connection);
}

bool HasRight(db::Connection &connection, const QString &userId, AccountRight right)
{
    db::Recordset rs;
    rs.Open(right == AccountRight::Modify ? QStringLiteral("SELECT usrModify FROM Passwords WHERE user_id = ?")
                                          : QStringLiteral("SELECT usrDelete FROM Passwords WHERE user_id = ?"),
            {userId}, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    return !rs.Eof() && rs.Field(0).ToBool();
}

void StorePassword(db::Connection &connection, const QString &userId, const QString &storedForm)
{
    connection.Execute(QStringLiteral("UPDATE Passwords SET user_Password = ? WHERE user_id = ?"),
                       {storedForm, userId});
}

} // namespace desk::records
