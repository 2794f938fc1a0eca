#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <vector>

namespace db {
class Connection;
class Recordset;
}

// The Appointment table as the Appointment tab reads and writes it. The
// lists read only the columns their entries need (ID, Name, Company, DATEIN,
// timein); each entry keeps the ID of its appointment, by which a pick
// fetches the whole row. The functions raise what the connection raises.
namespace desk::records {

struct AppointmentEntry {
    qint32 id;
    QString text;
};

// The display forms, with the date as "dd/MM/yyyy" and the time as
// "HH:MM AMPM": Name(Company)(date)(time) by name, Company(Name)(date)(time)
// by company; "" when a part is Null.
enum class EntryForm { ByName, ByCompany };

// Opens rs, read-only with the list's columns, on the appointments the tab
// shows and edits: every row not checked in (Flag not "T", a Null flag
// counting as pending), ordered by name, company, date and time.
void OpenPendingAppointments(db::Recordset &rs);

// Opens rs, read-only with the list's columns, on the appointments a search
// finds: Flag exactly "F", ordered by name ('N') or company ('C').
void OpenAppointmentSearch(db::Recordset &rs, QChar letter);

// Opens rs, updatable with every column, on appointment id by its key;
// false when the row is gone (another desk deleted it since the list was read).
bool OpenAppointmentRow(db::Recordset &rs, qint32 id);

// Opens rs, updatable with every column and without rows, for AddNew.
void OpenNewAppointment(db::Recordset &rs);

// Writes rs's edit or new appointment (Update). A write whose answer was
// lost is looked up: done when a row holds every column as written (a new
// row's ID is the server's to give), and a new row's rs is then opened again
// on the row found, so that it has its ID as after a plain success.
void StoreAppointment(db::Recordset &rs);

// Deletes rs's appointment, its answer lost looked up the same way: done
// when no row has its ID.
void DeleteAppointment(db::Recordset &rs);

// The entries of rs's rows in its order, rs left before its first row.
std::vector<AppointmentEntry> EntriesOf(db::Recordset &rs, EntryForm form);

// The ID of the entry whose text equals text (without regard to case, as
// the database compares), the first one when several do.
std::optional<qint32> EntryId(const std::vector<AppointmentEntry> &entries, const QString &text);

// Narrows rs to the appointment id; false when it is not there.
bool FilterOnId(db::Recordset &rs, qint32 id);

// Narrows rs to the appointments of this visitor at this date and time;
// false when none is there. The rule against a second pending appointment.
bool FilterOnVisit(db::Recordset &rs, const QString &name, const QString &company, const QDate &date,
                   const QTime &time);

// The search: a value ending in ")" is a list entry and finds the row of
// that entry; any other value finds the first row whose name ('N') or
// company ('C') equals it. rs is narrowed to the row found; false when none.
bool FindAppointment(db::Recordset &rs, QChar letter, const std::vector<AppointmentEntry> &entries,
                     const QString &value);

// Whether a pending appointment (Flag not "T") of this visitor at this date
// and time is in the table, read afresh so that another desk's counts.
bool PendingAppointmentExists(const QString &name, const QString &company, const QDate &date, const QTime &time);

} // namespace desk::records
