#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace desk::records {

// Whether the badge may not be deleted: a finished visit kept it, a visitor
// on site wears it, or a vehicle still inside holds it (an entry without an
// exit day). Indexed probes; errors pass to the caller, so a failed check
// never reads as "free".
bool BadgeInUse(db::Connection &connection, const QString &badge);

// Whether the badge is in Badge.
bool BadgeExists(db::Connection &connection, const QString &badge);

} // namespace desk::records
