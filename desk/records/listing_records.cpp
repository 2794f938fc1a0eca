/*
 * Describes the desk's lists as data and turns a description into SQL. Each builder fills a
 * Listing with its columns, tables, fixed conditions and the keys a user can pick. OpenKeyValues
 * runs a key's own statement to offer its values, and OpenListing assembles the SELECT for the
 * rows from the Listing and the choices in a ListingRun. Both pass listing.params, so a key's
 * statement must hold the same placeholders, in the same order, as the fixed conditions. Keys are
 * addressed by their position, so reordering them changes what a caller's index means.
 */
#include "desk/records/listing_records.h"

#include "platform/db/recordset.h"

namespace desk::records {

Listing BadgeListing()
{
    Listing l;
    // A key is the statement that lists its values, the column a range is tested on, and the ORDER
    // BY columns. The comparison with '' in the description's list drops Null as well as empty
    // texts.
    l.keys = {{QStringLiteral("SELECT DISTINCT Badge_No FROM badge ORDER BY Badge_No"), QStringLiteral("badge_no"),
               QStringLiteral("Badge_No")},
              {QStringLiteral("SELECT DISTINCT badge_desc FROM badge WHERE badge_desc <> '' ORDER BY badge_desc"),
               QStringLiteral("badge_desc"), QStringLiteral("Badge_desc")}};
    l.columns = QStringLiteral("*");
    l.from = QStringLiteral("badge");
    return l;
}

Listing DeptListing()
{
    Listing l;
    l.keys = {{QStringLiteral("SELECT DISTINCT dept_code FROM department ORDER BY dept_code"),
               QStringLiteral("dept_code"), QStringLiteral("dept_code")},
              {QStringLiteral("SELECT DISTINCT dept_desc FROM department WHERE dept_desc <> '' ORDER BY dept_desc"),
               QStringLiteral("dept_desc"), QStringLiteral("dept_desc")}};
    l.columns = QStringLiteral("*");
    l.from = QStringLiteral("department");
    return l;
}

// The Flag condition stands in both the value lists and the rows, so the values offered come from
// the same appointments that the rows are drawn from: T for used, F otherwise.
Listing AppointmentListing(bool used)
{
    // The history window's lists come in the database's own order.
    const auto list = [used](const QString &column) {
        return QStringLiteral("SELECT DISTINCT %1 FROM Appointment WHERE Flag = ?").arg(column) +
               (used ? QString() : QStringLiteral(" ORDER BY ") + column);
    };
    Listing l;
    // The date key has no list statement, so it must not be given to OpenKeyValues; its range
    // comes from the run's days.
    l.keys = {{list(QStringLiteral("Name")), QStringLiteral("Name"), QStringLiteral("Name")},
              {list(QStringLiteral("Company")), QStringLiteral("Company"), QStringLiteral("Company")},
              {{}, QStringLiteral("DATEIN"), QStringLiteral("dateIn")}};
    l.columns = QStringLiteral("*");
    l.from = QStringLiteral("Appointment");
    l.conditions = {QStringLiteral("Flag = ?")};
    l.params = {used ? QStringLiteral("T") : QStringLiteral("F")};
    return l;
}

// Entries are split by PURGE, Y for released and N for those in force. Name, company and contact
// are read from Master through the join, so an entry without a Master row does not appear among
// the rows.
Listing BlackListListing(bool released)
{
    // The column is qualified because the joined tables share names such as Id. The extra
    // condition goes in after PURGE and must bring no placeholder of its own, as only the one
    // parameter is passed.
    const auto joined = [](const QString &column, const QString &extra) {
        return QStringLiteral(
                   "SELECT DISTINCT Master.%1 FROM Master INNER JOIN BlackListed ON BlackListed.Id = Master.Id "
                   "WHERE BlackListed.PURGE = ?%2 ORDER BY Master.%1")
            .arg(column, extra);
    };
    Listing l;
    // Name, company and date can repeat, so Master.Id follows them in the order to settle ties.
    l.keys = {
        {QStringLiteral("SELECT DISTINCT Id FROM BlackListed WHERE PURGE = ? ORDER BY Id"), QStringLiteral("Master.Id"),
         QStringLiteral("Master.Id, Master.Name")},
        {joined(QStringLiteral("Name"), {}), QStringLiteral("Master.Name"), QStringLiteral("Master.Name, Master.Id")},
        {joined(QStringLiteral("Company"), QStringLiteral(" AND Master.Company <> ''")),
         QStringLiteral("Master.Company"), QStringLiteral("Master.Company, Master.Id")},
        {{}, QStringLiteral("BlackListed.dateblk"), QStringLiteral("BlackListed.dateblk, Master.Id")}};
    l.columns = QStringLiteral("BlackListed.Id, BlackListed.Action, BlackListed.KeyedBy, BlackListed.TIMEBLK, "
                               "BlackListed.dateblk, Master.Name, Master.Company, Master.Contact");
    l.from = QStringLiteral("BlackListed INNER JOIN Master ON Master.Id = BlackListed.Id");
    l.conditions = {QStringLiteral("BlackListed.PURGE = ?")};
    l.params = {released ? QStringLiteral("Y") : QStringLiteral("N")};
    return l;
}

// In reads Registration; the other two lists read RegistrationOut. Exceptional keeps the visits
// whose day out differs from the day in: in on the 3rd and out on the 4th is listed, in and out on
// the 3rd is not. That condition has no placeholder, so params stays empty for all three.
Listing RegistrationListing(RegistrationList list)
{
    const bool in = list == RegistrationList::In;
    const QString visit = in ? QStringLiteral("Registration") : QStringLiteral("RegistrationOut");
    const QString exceptional = list == RegistrationList::Exceptional
                                    ? visit + QStringLiteral(".DateIn <> ") + visit + QStringLiteral(".DateOut")
                                    : QString();
    // Values held in the visit table itself need no join; visitor below joins Master for the name
    // and company. Both repeat the exceptional condition, so that the values offered belong to
    // visits of that list.
    const auto own = [&](const QString &column) {
        return QStringLiteral("SELECT DISTINCT %1 FROM %2%3 ORDER BY %1")
            .arg(column, visit, exceptional.isEmpty() ? QString() : QStringLiteral(" WHERE ") + exceptional);
    };
    const auto visitor = [&](const QString &column) {
        return QStringLiteral(
                   "SELECT DISTINCT Master.%1 FROM Master INNER JOIN %2 ON %2.Id = Master.Id%3 ORDER BY Master.%1")
            .arg(column, visit, exceptional.isEmpty() ? QString() : QStringLiteral(" WHERE ") + exceptional);
    };
    const QString v = visit + u'.';
    Listing l;
    l.keys = {{own(QStringLiteral("Id")), v + QStringLiteral("Id"),
               in ? v + QStringLiteral("Id") : QStringLiteral("Master.Id, Master.Name")},
              {own(QStringLiteral("Badge")), v + QStringLiteral("Badge"), v + QStringLiteral("Badge")},
              {own(QStringLiteral("CarNo")), v + QStringLiteral("CarNo"), v + QStringLiteral("CarNo")},
              {visitor(QStringLiteral("Company")), QStringLiteral("Master.Company"), QStringLiteral("Master.Company")},
              {own(QStringLiteral("Dept")), v + QStringLiteral("Dept"), v + QStringLiteral("Dept")},
              {visitor(QStringLiteral("Name")), QStringLiteral("Master.Name"), QStringLiteral("Master.Name")}};
    // Used only for its order when no key is picked, by day and then time in. Its empty range
    // column is never read, since OpenListing adds a range only for a picked key.
    l.noKey = ListingKey{{}, {}, v + QStringLiteral("DateIn, ") + v + QStringLiteral("TimeIn")};

    // The columns are appended in display sequence, with each out column directly after its in
    // column. In gets 12 columns; the other two get 17, the additional five being read from
    // RegistrationOut.
    QStringList columns;
    for (const char *c : {"Id", "Cat", "Purpose", "DateIn"})
        columns << v + QLatin1String(c);
    if (!in)
        columns << v + QStringLiteral("DateOut");
    columns << v + QStringLiteral("TimeIn");
    if (!in)
        columns << v + QStringLiteral("TimeOut");
    for (const char *c : {"KeyedBy", "CarNo", "Dept", "Badge"})
        columns << v + QLatin1String(c);
    columns << QStringLiteral("Master.Name") << QStringLiteral("Master.Company") << QStringLiteral("Master.Contact");
    if (!in) {
        for (const char *c : {"KeyedOutBy", "CompanyName", "ContactNo"})
            columns << v + QLatin1String(c);
    }
    l.columns = columns.join(QStringLiteral(", "));
    l.from = QStringLiteral("%1 INNER JOIN Master ON Master.Id = %1.Id").arg(visit);
    if (!exceptional.isEmpty())
        l.conditions = {exceptional};
    // Out is bounded by the day the visit ended; In and Exceptional by the day it began.
    l.dayColumn = v + (list == RegistrationList::Out ? QStringLiteral("DateOut") : QStringLiteral("DateIn"));
    l.categoryColumn = v + QStringLiteral("Cat");
    return l;
}

void OpenKeyValues(db::Recordset &values, db::Connection &connection, const Listing &listing, size_t key)
{
    values.Open(listing.keys.at(key).listSql, listing.params, connection, db::CursorType::Static,
                db::LockType::ReadOnly);
}

void OpenListing(db::Recordset &rows, db::Connection &connection, const Listing &listing, const ListingRun &run)
{
    const ListingKey *key = run.key ? &listing.keys.at(*run.key) : nullptr;
    QStringList where = listing.conditions;
    db::Params params = listing.params;
    // A listing with a day column is bounded by the run's days whether or not run.range is set, so
    // the caller must fill them in.
    if (!listing.dayColumn.isEmpty()) {
        where << listing.dayColumn + QStringLiteral(" BETWEEN ? AND ?");
        params.insert(params.end(), {run.dayFrom, run.dayTo});
    }
    // An empty category means no restriction.
    if (!listing.categoryColumn.isEmpty() && !run.category.isEmpty()) {
        where << listing.categoryColumn + QStringLiteral(" = ?");
        params.push_back(run.category);
    }
    // A range without a picked key is ignored, as there is no column to test.
    if (run.range && key) {
        // Bounds of the column's type: days for the date key, texts otherwise.
        where << key->rangeColumn + QStringLiteral(" BETWEEN ? AND ?");
        // The flag is taken from the run and not worked out from the key, so the caller must set
        // it when the picked key is a date.
        if (run.dateKey)
            params.insert(params.end(), {run.dayFrom, run.dayTo});
        else
            params.insert(params.end(), {run.valueFrom, run.valueTo});
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(listing.columns, listing.from);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // The picked key's order wins over noKey; with neither, the rows come in no set order.
    const ListingKey *ordered = key ? key : (listing.noKey ? &*listing.noKey : nullptr);
    if (ordered) {
        // Null sorts first, as the desk's first engine sorted it.
        QStringList terms = ordered->order.split(u',');
        // NULLS FIRST applies to a single term, so it is added to each: Master.Name, Master.Id
        // becomes Master.Name NULLS FIRST, Master.Id NULLS FIRST. The split is at every comma, so
        // an order may not contain a function call with several arguments.
        for (QString &term : terms)
            term = term.trimmed() + QStringLiteral(" NULLS FIRST");
        sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    // Opened with optimistic locking, unlike the read-only key values.
    rows.Open(sql, params, connection, db::CursorType::Static, db::LockType::Optimistic);
}

} // namespace desk::records
