#pragma once

#include <QString>

#include <optional>

namespace db {
class Connection;
class Recordset;
}

// The single row of outgoing mail settings (MailServerSetup). The password
// column holds the protected form; readers get the password itself through
// MailServerPassword.
namespace desk::records {

struct MailServerSettings {
    QString server;
    QString userId;
    QString password; // as the user typed it
    QString senderName;
    QString senderEmail;
    // When set, the row keeps this stored (protected) password as it stands
    // and password is not used: a password this machine cannot decrypt stays
    // until the user types a new one.
    std::optional<QString> storedPassword;
};

// Opens all columns of MailServerSetup into rs and answers whether it has a
// row. An empty table still leaves rs open. On a run-time error it answers
// false and shows nothing.
bool OpenMailServerSetup(db::Recordset &rs);

// The password of the row rs is on: the protected form decrypted, a value
// stored as plain text as it stands. Raises core::RuntimeError when a
// protected value cannot be decrypted on this machine.
QString MailServerPassword(const db::Recordset &rs);

// Replaces the table's rows by one row of the settings, every text trimmed,
// the password protected (or the stored one kept), on the connection given;
// in one transaction, so a failure keeps the old row. A replacement whose
// COMMIT lost its answer looks the row up and returns when the server kept
// it. Raises core::RuntimeError.
void ReplaceMailServerSetup(db::Connection &connection, const MailServerSettings &settings);

} // namespace desk::records
