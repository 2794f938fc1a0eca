/*
 * Tells whether a badge is on record and whether a visit or vehicle row refers to it. Each check
 * is a query selecting the constant 1, so a null scalar means that no row matched.
 */
#include "desk/records/badge_records.h"

#include "platform/db/connection.h"

namespace desk::records {

// The first table with a hit ends the search.
bool BadgeInUse(db::Connection &connection, const QString &badge)
{
    // Finished visits first, as the desk has always asked them.
    for (const char *sql :
         {"SELECT 1 FROM RegistrationOut WHERE Badge = ? LIMIT 1", "SELECT 1 FROM Registration WHERE Badge = ? LIMIT 1",
          "SELECT 1 FROM VehicleRegistration WHERE BadgeNo = ? AND Date_Out IS NULL LIMIT 1"})
        if (!connection.ExecuteScalar(QString::fromLatin1(sql), {badge}).IsNull())
            return true;
    return false;
}

bool BadgeExists(db::Connection &connection, const QString &badge)
{
    return !connection.ExecuteScalar(QStringLiteral("SELECT 1 FROM Badge WHERE badge_no = ?"), {badge}).IsNull();
}

} // namespace desk::records
