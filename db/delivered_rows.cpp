/*
 * Writes the fixed tracking codes and then the administrator account over the caller's connection.
 * It opens no transaction, so undoing a run that fails halfway is up to the caller.
 */
#include "db/delivered_rows.h"

#include "platform/crypto/password_hash.h"
#include "platform/db/connection.h"

namespace schema {

namespace {

struct TrackingRow {
    const char *code;
    const char *description;
};

constexpr TrackingRow TrackingRows[] = {
    {"1", "Break"},
    {"2", "Exit Permit"},
};

} // namespace

void InsertDeliveredRows(db::Connection &connection, const QString &adminPassword)
{
    for (const TrackingRow &row : TrackingRows)
        connection.Execute("INSERT INTO Tracking (TrackingCode, TrackingDesc) VALUES (?, ?)",
                           {row.code, row.description});

    // The password is hashed before the statement runs, so its plain text is never bound as a
    // parameter.
    connection.Execute("INSERT INTO Passwords (user_id, user_name, user_Password, user_level, usrModify, usrDelete) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       {"ADMIN", "Administrator", crypto::HashPassword(adminPassword), 1, true, true});
}

} // namespace schema
