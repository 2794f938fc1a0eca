#pragma once

#include <QDate>

namespace db {
class Connection;
}

namespace schema {

// Inserts made-up rows for a demonstration: badges, departments, visitor
// categories, four visitors, a visit checked in the day before today and still
// on site (it shows in the overstay list), one checked in today, one finished
// visit, a black-listed person, a contractor whose safety training has run
// out, today's pending appointment, the card reader on the simulated reader's
// port, two employees, an item left behind at that finished visit, today's
// declared items and an open property release. Raises what the connection
// raises.
void InsertDemoRows(db::Connection &connection, const QDate &today);

} // namespace schema
