#include "desk/records/black_list_browse.h"

#include "platform/db/keyed_cursor.h"

namespace desk::records {

void OpenActiveEntryBrowse(db::KeyedCursor &rows, db::Connection &connection)
{
    if (rows.IsOpen())
        rows.Close();
    // Id is unique among the active rows (their unique index), so it orders
    // the browse and the index serves each step.
    rows.Open(connection, QStringLiteral("BlackListed"),
              {QStringLiteral("RowId"), QStringLiteral("Id"), QStringLiteral("PURGE"), QStringLiteral("Action"),
               QStringLiteral("dateblk"), QStringLiteral("TIMEBLK"), QStringLiteral("DateRelease"),
               QStringLiteral("KeyedBy")},
              QStringLiteral("Id"), QStringLiteral("PURGE = 'N'"));
}

} // namespace desk::records
