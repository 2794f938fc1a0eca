/*
 * Reads and writes the Passwords table for browsing, login, rights checks and password changes.
 * StoreAccount and DeleteAccount act on the current row of a recordset the caller has already
 * opened, while HasRight and StorePassword go straight to the table by user id. The changes each
 * pass a second query along, which settles whether a write whose answer was lost took effect.
 */
#include "desk/records/account_records.h"

#include "desk/records/stored_row.h"

#include "platform/db/connection.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"

namespace desk::records {

void OpenAccounts(db::Recordset &rs, db::Connection &connection)
{
    rs.Open(QStringLiteral("SELECT * FROM Passwords ORDER BY user_id"), {}, connection, db::CursorType::Keyset,
            db::LockType::Optimistic);
}

void OpenLoginAccount(db::Recordset &rs, db::Connection &connection, const QString &userId)
{
    // An account of another level, say 3, leaves rs just as empty as an unknown user id does.
    rs.Open(QStringLiteral("SELECT * FROM Passwords WHERE user_id = ? AND user_level IN (1, 2)"), {userId}, connection);
}

void StoreAccount(db::Recordset &rs, db::Connection &connection)
{
    db::UpdatedOrLookedUp(
        rs, [&] { return RowHolds(connection, QStringLiteral("Passwords"), RowAsWritten(rs)); },
        QStringLiteral("account"));
}

void DeleteAccount(db::Recordset &rs, db::Connection &connection)
{
    // Taken before the delete, because the lookup needs the id once the row may be gone.
    const core::Value id = rs.Field(QStringLiteral("user_id"));
    db::DeletedOrLookedUp(
        rs,
        [&] {
            return !RowHolds(connection, QStringLiteral("Passwords"),
                             {{QStringLiteral("user_id"), db::FieldType::Text, id}});
        },
        QStringLiteral("account"));
}

bool HasRight(db::Connection &connection, const QString &userId, AccountRight right)
{
    db::Recordset rs;
    rs.Open(right == AccountRight::Modify ? QStringLiteral("SELECT usrModify FROM Passwords WHERE user_id = ?")
                                          : QStringLiteral("SELECT usrDelete FROM Passwords WHERE user_id = ?"),
            {userId}, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    // Eof is tested first, so an unknown user gives false without a field being read.
    return !rs.Eof() && rs.Field(0).ToBool();
}

// A single change: one whose outcome was lost is looked up
// (db::SavedOrLookedUp), done when the server kept it.
void StorePassword(db::Connection &connection, const QString &userId, const QString &storedForm)
{
    db::SavedOrLookedUp(
        [&] {
            connection.Execute(QStringLiteral("UPDATE Passwords SET user_Password = ? WHERE user_id = ?"),
                               {storedForm, userId});
            return true;
        },
        [&] {
            // Both columns must match: a row still holding the earlier password does not count as
            // stored.
            return RowHolds(connection, QStringLiteral("Passwords"),
                            {{QStringLiteral("user_id"), db::FieldType::Text, userId},
                             {QStringLiteral("user_Password"), db::FieldType::Text, storedForm}});
        },
        QStringLiteral("account"), true);
}

} // namespace desk::records
