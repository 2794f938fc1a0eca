#pragma once

// Purge, archive and restore-archive of finished records for a range of
// days: the one service behind the nine maintenance windows.
//
// A range of any size is dealt with in batches of whole days, each batch a
// transaction of its own holding the write lock from its start, so that no
// statement works on more than a batch's rows: it counts the batch's rows,
// then moves them with INSERT ... SELECT and DELETE on the same condition
// (purge: the DELETE alone), each engine as its dialect moves rows
// (db::Dialect::MoveRows), so a row another desk adds meanwhile is moved or
// left where it is, never deleted without its copy; it commits only when the
// counts agree. Every row is thus moved whole or not at all: a run that fails
// keeps the batches it finished and leaves the rest where they were, and a
// second run over the same range takes up what is left.

#include <QDate>
#include <QString>

#include <functional>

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

// How a run goes: the most rows a batch takes (more only when one day holds
// more), and what hears after each batch how many rows of how many are done.
struct RangeRun {
    qint64 batchRows = 5000;
    std::function<void(qint64 done, qint64 total)> progress;
};

// Error raised for a user whose level is not "1".
inline constexpr long PermissionDenied = 70;
// Error raised when the counts of a run disagree: the rows changed while it ran.
inline constexpr long RowsChanged = -2147217864;

// Deletes the rows of kind whose day lies from `from` to `to`, both
// included; returns how many. Raises core::RuntimeError: PermissionDenied
// unless the trimmed userLevel is "1", RowsChanged, or what the database
// raises; the failing batch deletes nothing then, and the description says
// how many rows the batches before it dealt with. When the answer to a
// batch's COMMIT is lost (db::errors::OutcomeUnknown) the description says
// instead which days are done, which batch's outcome is unknown, and that a
// second run over the range takes up what is left.
qint64 PurgeRange(db::Connection &connection, PurgeKind kind, const QDate &from, const QDate &to,
                  const QString &userLevel, const RangeRun &run = {});

// Moves the rows of kind whose day lies from `from` to `to`; returns how
// many. Raises as PurgeRange; the failing batch moves nothing then.
qint64 MoveRange(db::Connection &connection, MoveKind kind, const QDate &from, const QDate &to,
                 const QString &userLevel, const RangeRun &run = {});

} // namespace desk::records
