#pragma once

// The active black-list entries as the Black-Listed tab browses them: read
// by Id as the tab moves, never copied whole.

namespace db {
class Connection;
class KeyedCursor;
} // namespace db

namespace desk::records {

// Opens the browse over the entries with PURGE "N" by Id, standing past the
// last (as KeyedCursor::Open leaves it); the fields are BlackListed's.
void OpenActiveEntryBrowse(db::KeyedCursor &rows, db::Connection &connection);

} // namespace desk::records
