#include "desk/records/mail_server_records.h"

#include "desk/base/own_transaction.h"
#include "desk/base/pass_over.h"
#include "desk/base/session.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/crypto/data_protection.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::records {

bool OpenMailServerSetup(db::Recordset &rs)
{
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

void ReplaceMailServerSetup(const MailServerSettings &settings)
{
    const QString protectedPassword = settings.storedPassword ? *settings.storedPassword
                                                              : crypto::ProtectText(core::Trim(settings.password));
    db::Connection &connection = DbConnection();
    OwnTransaction transaction(connection);
    connection.Execute(QStringLiteral("DELETE FROM MailServerSetup"));
    connection.Execute(QStringLiteral("INSERT INTO MailServerSetup "
                                      "(MailServer, MailServerUserID, MailServerPassword, SenderName, SenderEmailAddr) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {core::Trim(settings.server), core::Trim(settings.userId), protectedPassword,
                        core::Trim(settings.senderName), core::Trim(settings.senderEmail)});
    transaction.Commit();
}

} // namespace desk::records
