/*
 * Opens the Appointment lists, turns their rows into display texts with IDs, and finds, stores and
 * deletes single appointments. A list is opened first, EntriesOf reads it into entries, and
 * FindAppointment or EntryId leads from a chosen text back to an ID, by which OpenAppointmentRow
 * fetches the updatable row. Queries run on the shared DbConnection(), and a recordset passed in
 * may still be open from an earlier use.
 */
#include "desk/records/appointment_records.h"

#include "desk/base/session.h"
#include "desk/records/stored_row.h"

#include "platform/core/datetime_format.h"
#include "platform/core/value.h"
#include "platform/db/connection.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"

#include <QHash>
#include <QStringBuilder>

namespace desk::records {

namespace {

// The Null test is needed because in SQL a Null Flag compared with 'T' is neither true nor false,
// and the row would drop out. The brackets keep the OR together when other conditions are joined
// with AND.
const QString Pending = QStringLiteral("(Flag IS NULL OR Flag <> 'T')");
// What a list entry shows and the key a pick fetches its row by.
const QString ListColumns = QStringLiteral("SELECT ID, Name, Company, DATEIN, timein FROM Appointment WHERE ");

// Closes rs when it is still open, so one recordset can serve list after list. A read-only lock
// gets a static cursor, any other a keyset cursor that can be edited.
void Reopen(db::Recordset &rs, const QString &sql, const db::Params &params, db::LockType lock)
{
    if (rs.IsOpen())
        rs.Close();
    rs.Open(sql, params, DbConnection(),
            lock == db::LockType::ReadOnly ? db::CursorType::Static : db::CursorType::Keyset, lock);
}

// Compares whole texts without regard to case; a Null value matches nothing, not even an empty
// text.
bool SameText(const core::Value &value, const QString &text)
{
    return !value.IsNull() && value.ToString().compare(text, Qt::CaseInsensitive) == 0;
}

bool Whole(const core::Value &name, const core::Value &company, const core::Value &date, const core::Value &time)
{
    return !name.IsNull() && !company.IsNull() && !date.IsNull() && !time.IsNull();
}

// By name this gives "Ada Lim(Zeta Corp)(06/03/2026)(09:00 AM)", by company "Zeta Corp(Ada
// Lim)(06/03/2026)(09:00 AM)". The closing bracket is what FindAppointment recognises an entry by,
// so the two must change together.
QString Joined(EntryForm form, const QString &name, const QString &company, const QString &day, const QString &time)
{
    const QString &first = form == EntryForm::ByName ? name : company;
    const QString &second = form == EntryForm::ByName ? company : name;
    return first % u'(' % second % QLatin1String(")(") % day % QLatin1String(")(") % time % u')';
}

// A list's entries: its days and times repeat from row to row, so each is
// formatted once.
class EntryTexts {
public:
    explicit EntryTexts(EntryForm form) : form_(form) {}

    QString operator()(const core::Value &name, const core::Value &company, const core::Value &date,
                       const core::Value &time)
    {
        // One Null part empties the whole text; EntryId passes over such entries, so they cannot
        // be picked by text.
        if (!Whole(name, company, date, time))
            return QString();
        const QDate day = date.ToDate();
        const QTime at = time.ToTime();
        // Keyed by day number, and the times below by milliseconds since midnight, so a list of
        // 500 rows on 3 days formats 3 dates.
        auto dayText = days_.find(day.toJulianDay());
        if (dayText == days_.end())
            dayText = days_.insert(day.toJulianDay(), core::FormatDaySlashMonthYear(day));
        auto timeText = times_.find(at.msecsSinceStartOfDay());
        if (timeText == times_.end())
            timeText = times_.insert(at.msecsSinceStartOfDay(), core::FormatHourMinuteAmPm(at));
        return Joined(form_, name.ToString(), company.ToString(), *dayText, *timeText);
    }

private:
    EntryForm form_;
    QHash<qint64, QString> days_;
    QHash<int, QString> times_;
};

} // namespace

void OpenPendingAppointments(db::Recordset &rs)
{
    Reopen(rs, ListColumns + Pending + QStringLiteral(" ORDER BY Name, Company, DATEIN, timein, ID"), {},
           db::LockType::ReadOnly);
}

void OpenAppointmentSearch(db::Recordset &rs, QChar letter)
{
    // Any letter but 'C' orders by name. The ID comes last in the ordering so that appointments
    // with equal entries keep a fixed order.
    const QString order = letter == u'C' ? QStringLiteral("Company, Name") : QStringLiteral("Name, Company");
    Reopen(rs, ListColumns + QStringLiteral("Flag = 'F' ORDER BY ") + order + QStringLiteral(", DATEIN, timein, ID"),
           {}, db::LockType::ReadOnly);
}

bool OpenAppointmentRow(db::Recordset &rs, qint32 id)
{
    Reopen(rs, QStringLiteral("SELECT * FROM Appointment WHERE ID = ?"), {id}, db::LockType::Optimistic);
    return !rs.Eof();
}

void OpenNewAppointment(db::Recordset &rs)
{
    // The condition is never true: rs gets the table's columns for AddNew without reading a row.
    Reopen(rs, QStringLiteral("SELECT * FROM Appointment WHERE 1 = 0"), {}, db::LockType::Optimistic);
}

void StoreAppointment(db::Recordset &rs)
{
    // Stays Null unless the lookup runs and finds the row, which is how the code after the write
    // tells the two cases apart.
    core::Value found;
    db::UpdatedOrLookedUp(
        rs,
        [&] {
            // The ID is left out of the comparison, since a new row does not know its own yet; of
            // several equal rows the highest ID is taken.
            found = HighestKeyHolding(DbConnection(), QStringLiteral("Appointment"), QStringLiteral("ID"),
                                      RowAsWritten(rs, QStringLiteral("ID")));
            return !found.IsNull();
        },
        QStringLiteral("appointment"));
    // An edited row already has its ID and stays as it is; a new one is reopened by the ID found.
    if (!found.IsNull() && rs.Field(QStringLiteral("ID")).IsNull())
        OpenAppointmentRow(rs, qint32(found.ToLong()));
}

void DeleteAppointment(db::Recordset &rs)
{
    // Read while the row is still there; the lookup after a lost answer asks for this ID.
    const core::Value id = rs.Field(QStringLiteral("ID"));
    db::DeletedOrLookedUp(
        rs,
        [&] {
            return !RowHolds(DbConnection(), QStringLiteral("Appointment"),
                             {{QStringLiteral("ID"), db::FieldType::Long, id}});
        },
        QStringLiteral("appointment"));
}

std::vector<AppointmentEntry> EntriesOf(db::Recordset &rs, EntryForm form)
{
    std::vector<AppointmentEntry> entries;
    const int id = rs.FieldIndex(QStringLiteral("ID")), name = rs.FieldIndex(QStringLiteral("Name")),
              company = rs.FieldIndex(QStringLiteral("Company")), date = rs.FieldIndex(QStringLiteral("DATEIN")),
              time = rs.FieldIndex(QStringLiteral("timein"));
    entries.reserve(size_t(rs.RecordCount()));
    // The rows are read from the start wherever rs stood; an empty rs is not moved at all.
    if (rs.RecordCount() > 0)
        rs.MoveFirst();
    EntryTexts text(form);
    for (; !rs.Eof(); rs.MoveNext())
        entries.push_back(
            {qint32(rs.Field(id).ToLong()), text(rs.Field(name), rs.Field(company), rs.Field(date), rs.Field(time))});
    if (rs.RecordCount() > 0) {
        // Stepping back from the first row leaves rs before it, with no appointment current.
        rs.MoveFirst();
        rs.MovePrevious();
    }
    return entries;
}

std::optional<qint32> EntryId(const std::vector<AppointmentEntry> &entries, const QString &text)
{
    for (const AppointmentEntry &e : entries)
        if (!e.text.isEmpty() && e.text.compare(text, Qt::CaseInsensitive) == 0)
            return e.id;
    return std::nullopt;
}

bool FilterOnId(db::Recordset &rs, qint32 id)
{
    const int key = rs.FieldIndex(QStringLiteral("ID"));
    rs.SetFilter([id, key](const db::Recordset::Row &row) { return row[key].ToLong() == id; });
    return !rs.Eof();
}

bool FilterOnVisit(db::Recordset &rs, const QString &name, const QString &company, const QDate &date, const QTime &time)
{
    // Seconds are dropped from the time asked for, so 10:30:45 looks for 10:30:00; the row's own
    // time is compared as stored.
    const QTime minute(time.hour(), time.minute());
    rs.SetFilter([=](const db::Recordset::Row &row) {
        const core::Value day = row[QStringLiteral("DATEIN")], at = row[QStringLiteral("timein")];
        return SameText(row[QStringLiteral("Name")], name) && SameText(row[QStringLiteral("Company")], company) &&
               !day.IsNull() && day.ToDate() == date && !at.IsNull() && at.ToTime() == minute;
    });
    return !rs.Eof();
}

bool FindAppointment(db::Recordset &rs, QChar letter, const std::vector<AppointmentEntry> &entries,
                     const QString &value)
{
    // "Evan Demo(Demo Supplies)(06/03/2026)(10:30 AM)" is looked up among the entries and rs
    // narrowed by its ID. A text not among them gives false and leaves the filter of rs as it was.
    if (value.endsWith(u')')) {
        const std::optional<qint32> id = EntryId(entries, value);
        return id && FilterOnId(rs, *id);
    }
    const QString column = letter == u'C' ? QStringLiteral("Company") : QStringLiteral("Name");
    // The whole column must equal the value: "ada lim" finds Ada Lim, but "Evan" does not find
    // Evan Demo.
    rs.SetFilter([column, value](const db::Recordset::Row &row) { return SameText(row[column], value); });
    return !rs.Eof();
}

bool PendingAppointmentExists(const QString &name, const QString &company, const QDate &date, const QTime &time)
{
    // Cuts the time to the minute as FilterOnVisit does, but asks the table instead of the rows
    // already read into a recordset.
    return DbConnection()
               .ExecuteScalar(QStringLiteral("SELECT COUNT(*) FROM Appointment WHERE Name = ? AND Company = ? AND "
                                             "DATEIN = ? AND timein = ? AND ") +
                                  Pending,
                              {name, company, date, QTime(time.hour(), time.minute())})
               .ToLong() > 0;
}

} // namespace desk::records
