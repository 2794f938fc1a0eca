#pragma once

// What the listing reports read (badges, departments, appointments, the
// black list, the registrations), as data made here: the rows of each, the
// value lists of its keys and the order of each key. A window holds a
// listing and names its keys by their place; the two openers run it.

#include "platform/db/params.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class Connection;
class Recordset;
} // namespace db

namespace desk::records {

// One key of a listing.
struct ListingKey {
    QString listSql;     // the value list: the distinct values in the first column; "" for the date key
    QString rangeColumn; // the column the range restricts
    QString order;       // the ORDER BY list
};

// SELECT columns FROM from WHERE the fixed conditions (with their
// parameters), the day range, the category, the key's range, ORDER BY the
// key's order.
struct Listing {
    std::vector<ListingKey> keys;    // in the window's key order
    std::optional<ListingKey> noKey; // the order when no key is chosen (registration)
    QString columns;
    QString from;
    QStringList conditions;
    db::Params params; // of the fixed conditions, and of every value list
    QString dayColumn; // the day range that always applies; "" for none
    QString categoryColumn;
};

// The keys: badge number, badge description.
Listing BadgeListing();
// The keys: department code, department description.
Listing DeptListing();
// The keys: name, company, the appointment's day; of the used (history) or
// the open appointments.
Listing AppointmentListing(bool used);
// The keys: identification number, name, company, the day listed; of the
// released (history) or the active entries.
Listing BlackListListing(bool released);
// The keys: identification number, badge, car, company, department, name.
enum class RegistrationList { In, Out, Exceptional };
Listing RegistrationListing(RegistrationList list);

// One run of a listing.
struct ListingRun {
    std::optional<size_t> key; // its place in keys; none: the no-key order, if any
    bool dateKey = false;      // the key is the date key: the range is of days
    bool range = false;        // the key's range applies
    QDate dayFrom, dayTo;      // the day range, and the date key's range
    QString valueFrom, valueTo;
    QString category; // "" for all
};

// Opens, static and read-only, the value list of the key at that place.
void OpenKeyValues(db::Recordset &values, db::Connection &connection, const Listing &listing, size_t key);

// Opens, static and optimistic, the rows of the run; Null sorts first.
void OpenListing(db::Recordset &rows, db::Connection &connection, const Listing &listing, const ListingRun &run);

} // namespace desk::records
