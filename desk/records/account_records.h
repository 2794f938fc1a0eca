#pragma once

// The desk's user accounts (Passwords), as the password window keeps them.

#include <QString>

namespace db {
class Connection;
class Recordset;
}

namespace desk::records {

// Opens rs on every account, by user id, for the window to browse and change
// in place.
void OpenAccounts(db::Recordset &rs, db::Connection &connection);

// Opens rs on the account of userId if its level may log in to the desk
// (1 or 2); rs is empty otherwise.
void OpenLoginAccount(db::Recordset &rs, db::Connection &connection, const QString &userId);

// Writes rs's edit or new account (Update). A write whose answer was lost
// is looked up: done when a row holds the account as written.
void StoreAccount(db::Recordset &rs, db::Connection &connection);

// Deletes rs's current account, its answer lost looked up the same way: done
// when no row has its user id.
void DeleteAccount(db::Recordset &rs, db::Connection &connection);

// The two rights of an account: its usrModify and usrDelete flags.
enum class AccountRight { Modify, Delete };

// The right as the account's row holds it, its id compared as the database
// compares text; false without a row. Errors pass to the caller, a Null flag
// among them.
bool HasRight(db::Connection &connection, const QString &userId, AccountRight right);

// Stores the password form (already encoded or hashed) of the account.
void StorePassword(db::Connection &connection, const QString &userId, const QString &storedForm);

} // namespace desk::records
