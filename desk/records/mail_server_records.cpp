/*
 * Reads the mail settings into a recordset the caller holds, and replaces them by a delete and an
 * insert in one transaction. The password passes through ProtectText on its way in and
 * UnprotectText on its way out, except that a stored form carried in the settings is written back
 * as it stands. Opening absorbs a run-time error, while decrypting and replacing let theirs reach
 * the caller.
 */
#include "desk/records/mail_server_records.h"

#include "desk/base/own_transaction.h"
#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/records/stored_row.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/crypto/data_protection.h"
#include "platform/db/connection.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"

namespace desk::records {

bool OpenMailServerSetup(db::Recordset &rs)
{
    // False stands for an empty table and for a failed read alike, so a caller cannot tell the two
    // apart.
    return PassOver(false, [&] {
        rs.Open(QStringLiteral("SELECT MailServer, MailServerUserID, MailServerPassword, SenderName, SenderEmailAddr "
                               "FROM MailServerSetup"),
                {}, DbConnection(), db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        return !rs.Eof();
    });
}

QString MailServerPassword(const db::Recordset &rs)
{
    return crypto::UnprotectText(rs.Field(QStringLiteral("MailServerPassword")).ToString());
}

// A replacement whose outcome was lost looks the row up: the one row holds
// what was written.
void ReplaceMailServerSetup(db::Connection &connection, const MailServerSettings &settings)
{
    // Worked out once, ahead of both lambdas, so that the look-up compares the very text the
    // insert wrote and does not rely on ProtectText giving the same result twice.
    const QString protectedPassword = settings.storedPassword ? *settings.storedPassword
                                                              : crypto::ProtectText(core::Trim(settings.password));
    const db::Params values{core::Trim(settings.server), core::Trim(settings.userId), protectedPassword,
                            core::Trim(settings.senderName), core::Trim(settings.senderEmail)};
    const auto replace = [&] {
        OwnTransaction transaction(connection);
        connection.Execute(QStringLiteral("DELETE FROM MailServerSetup"));
        connection.Execute(
            QStringLiteral("INSERT INTO MailServerSetup "
                           "(MailServer, MailServerUserID, MailServerPassword, SenderName, SenderEmailAddr) "
                           "VALUES (?, ?, ?, ?, ?)"),
            values);
        transaction.Commit();
        return true;
    };
    const auto stored = [&] {
        const QString columns[] = {QStringLiteral("MailServer"), QStringLiteral("MailServerUserID"),
                                   QStringLiteral("MailServerPassword"), QStringLiteral("SenderName"),
                                   QStringLiteral("SenderEmailAddr")};
        std::vector<ColumnValue> held;
        // Pairs by place: columns must list the names in the order of values.
        for (size_t i = 0; i < values.size(); ++i)
            held.push_back({columns[i], db::FieldType::Text, values[i]});
        // The count matters too: a matching row alone would not show that the old rows are gone.
        return connection.ExecuteScalar(QStringLiteral("SELECT count(*) FROM MailServerSetup")).ToLong() == 1 &&
               RowHolds(connection, QStringLiteral("MailServerSetup"), held);
    };
    db::SavedOrLookedUp(replace, stored, QStringLiteral("mail server setup"), true);
}

} // namespace desk::records
