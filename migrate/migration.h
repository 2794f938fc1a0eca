#pragma once

// The data migration: each visitor's company and contact number from the
// visitor master written into the visitor's finished visits, live
// (RegistrationOut) and archived (ARCHREG), and each finished visit's
// check-in user copied into its check-out user column.

#include <QtGlobal>
#include <functional>

namespace db {
class Connection;
}

namespace migrate {

// Called with how many master rows are done of how many, first with 0.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Runs the migration as one transaction and returns the number of master
// rows. A column is filled only where it is Null or empty, so a recorded
// check-out user, company or contact is never overwritten; a master row
// without a company or contact writes "". A visit is matched by its identity
// number exactly (as the database compares text), never by a longer or
// shorter one. Raises core::RuntimeError on any failure, nothing changed.
qint64 Migrate(db::Connection &connection, const Progress &progress = {});

} // namespace migrate
