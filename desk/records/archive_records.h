#pragma once

// Purge, archive and restore-archive of finished records for a range of
// days: the one service behind the nine maintenance windows.
//
// Each run is one transaction, holding the write lock from its start: it
// counts the rows of the range, then moves them with INSERT ... SELECT and
// DELETE on the same condition (purge: the DELETE alone), each engine as its
// dialect moves rows (db::Dialect::MoveRows), so a row another desk adds
// meanwhile is moved or left where it is, never deleted without its copy;
// it commits only when the counts agree. A run that fails changes nothing; a
// second run over the same range finds nothing to move.

#include <QDate>
#include <QString>

namespace db {
class Connection;
}

namespace desk::records {

enum class PurgeKind {
    UsedAppointments,   // Flag "T"
    UnusedAppointments, // any other Flag
    AllAppointments,
    ReleasedBlackList, // PURGE "Y", by dateblk
    FinishedVisits,    // RegistrationOut, by DateOut
};

enum class MoveKind {
    ArchiveAppointments, // used ones, Appointment -> ARCHAPP, by DATEIN, with their ID
    ArchiveBlackList,    // released ones, BlackListed -> ARCHBLACK, by dateblk
    ArchiveVisits,       // RegistrationOut -> ARCHREG, by DateOut, with its RowId
    RestoreAppointments, // ARCHAPP -> Appointment, by DateIn; Flag "T", under its ID when archived with it
    RestoreBlackList,    // ARCHBLACK -> BlackListed, by dateblk; released
    RestoreVisits,       // ARCHREG -> RegistrationOut, by DATEOUT; whole, under its RowId when archived with it
};

// Error raised for a user whose level is not "1".
inline constexpr long PermissionDenied = 70;
// Error raised when the counts of a run disagree: the rows changed while it ran.
inline constexpr long RowsChanged = -2147217864;

// Deletes the rows of kind whose day lies from `from` to `to`, both
// included; returns how many. Raises core::RuntimeError: PermissionDenied
// unless the trimmed userLevel is "1", RowsChanged, or what the database
// raises; nothing is deleted then.
qint64 PurgeRange(db::Connection &connection, PurgeKind kind, const QDate &from, const QDate &to,
                  const QString &userLevel);

// Moves the rows of kind whose day lies from `from` to `to`; returns how
// many. Raises as PurgeRange; nothing is moved then.
qint64 MoveRange(db::Connection &connection, MoveKind kind, const QDate &from, const QDate &to,
                 const QString &userLevel);

} // namespace desk::records
