#pragma once

#include <QDate>

namespace db {
class Connection;
}

namespace schema {

// Inserts made-up rows for a demonstration: badges, departments, visitor
// categories, two visitors, a visit checked in the day before today and still
// on site (it shows in the overstay list), one checked in today, and one
// finished visit; two employees, an item left behind at that finished visit,
// today's declared items and an open property release. Raises what the
// connection raises.
void InsertDemoRows(db::Connection &connection, const QDate &today);

} // namespace schema
