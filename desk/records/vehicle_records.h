#pragma once

// The vehicles at the gate: one row of VehicleRegistration a visit, its entry
// columns filled when the vehicle comes in, its exit columns when it leaves.
// Every statement of the vehicle window lives here.
//
// Terms:
//   open entry       a row whose Date_Out (and Time_Out) is Null: the vehicle
//                    is inside;
//   finished visit   entry and exit columns set;
//   exit-only row    an exit recorded without an entry: no entry columns and
//                    no BadgeNo.
//
// Identity numbers: a 12-character card number and a longer number that
// begins with it name one driver. The 12-character compares are written on
// the expression of the 12-character indexes, never with LIKE.
//
// Each write is one transaction on the connection given, with its checks run
// again inside it; the partial unique indexes keep one open entry per badge
// and per number when two desks save at once. Errors pass to the caller as
// core::RuntimeError, after a rollback.

#include "desk/records/id_rule.h"

#include "platform/core/value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

namespace db {
class Connection;
class Recordset;
}

namespace desk::records {

// A row of VehicleRegistration; Null texts read as "".
struct VehicleVisit {
    qint64 vrId = 0;
    QString idNo, name, company, badgeNo, contactNo, vehicleNo, vehicleType;
    QString doIn, invoiceIn, remarks, locationIn, keyedByIn;
    core::Value dateIn, timeIn;
    QString doOut, invoiceOut, locationOut, keyedByOut;
    core::Value dateOut, timeOut;
};

// The current row of a recordset that reads every column of the table.
VehicleVisit VisitOf(const db::Recordset &rs);

// Opens, keyset and optimistic for the navigation, every open entry, or
// with finished every finished visit and exit-only row, by VRId.
void OpenBrowsedVisits(db::Recordset &rows, db::Connection &connection, bool finished);

// The distinct values of a column (IDNo, BadgeNo or VehicleNo, the program's
// own names) of the open entries, or of the rows with an exit, as stored,
// ascending; a Null reads as "".
QStringList DistinctValuesOf(db::Connection &connection, const char *column, bool finished);

// Opens, static and read-only for the vehicle report, every column of the
// rows entered in the range (first and last day included), or with byExit
// of the rows that left in it, one day's rows in the order they were
// recorded.
void OpenVehiclesInRange(db::Recordset &rows, db::Connection &connection, const QDate &first, const QDate &last,
                         bool byExit);

// --- Reference tables ---

// The badges no visitor on site holds, by badge_no; the badges of the open
// entries, by BadgeNo.
QStringList BadgesNoVisitorWears(db::Connection &connection);
QStringList BadgesInside(db::Connection &connection);

// Whether the badge is held by a visitor on site, or by an open entry other
// than those of exceptIdNo (none when null): one badge is never worn twice,
// whichever desk hands it out.
bool BadgeHeld(db::Connection &connection, const QString &badge, const QString &exceptIdNo = QString());

// The trimmed ACTION of the first active black-list row of the number.
std::optional<QString> BlackListAction(db::Connection &connection, const QString &idNo);

// --- Lookups ---

// The IDNo of an open entry of the driver under the number or, for a
// 12-character number, a longer one that begins with it.
std::optional<QString> OpenEntryUnderNumber(db::Connection &connection, const QString &idNo);
// The IDNo of an open entry stored under the number's first 12 characters.
std::optional<QString> OpenEntryUnderFirst12(db::Connection &connection, const QString &idNo);

// The newest row, open or not, under the 12-character rule; for a
// 16-character number that finds none, the newest under its first 12.
std::optional<VehicleVisit> NewestVisit(db::Connection &connection, const QString &idNo);

// The newest open entry (or finished visit) stored exactly under idNo.
std::optional<VehicleVisit> NewestOpenEntry(db::Connection &connection, const QString &idNo);
std::optional<VehicleVisit> NewestFinishedVisit(db::Connection &connection, const QString &idNo);

// The newest row of any kind stored exactly under idNo.
std::optional<VehicleVisit> NewestRowOf(db::Connection &connection, const QString &idNo);

// The open entry holding the badge.
std::optional<VehicleVisit> OpenEntryWithBadge(db::Connection &connection, const QString &badge);

// The IDNo of the newest open entry (or row with an exit) whose column
// (BadgeNo or VehicleNo) equals value.
std::optional<QString> IdOfPick(db::Connection &connection, const char *column, const QString &value, bool finished);

// Whether the number has an open entry stored exactly under it.
bool HasOpenEntry(db::Connection &connection, const QString &idNo);

// Whether any vehicle row, open or not, is stored exactly under the number.
bool HasVehicleRow(db::Connection &connection, const QString &idNo);

// The distinct IDNo of the open entries that have an entry day, trimmed.
QStringList OpenEntryIds(db::Connection &connection);

// --- Writes ---

// A visit's columns as a tab saves them: an entry's (the _In columns) from
// the In tab, an exit's (the _Out columns) from the Out tab.
struct VehicleValues {
    QString idNo; // trimmed
    QString name, company, badgeNo, contactNo, vehicleNo, vehicleType, doNo, invoiceNo, remarks;
    QString location; // trimmed on entry
    QString keyedBy;
    QDate date;
    QTime time;
    // Master gets the trimmed name, company and contact of an entry.
};

enum class VehicleOutcome {
    Saved,
    DriverInside, // an open entry of the number exists already
    BadgeInUse,   // a visitor on site or another vehicle inside holds the badge
    NotFound,     // the row to change is gone, or no longer in the state it was shown in
    NotUnified,   // the number's unification failed and has said why
};

// A new entry: the driver's Master row updated (or added), the open entry
// inserted, then unify(idNo) run inside the same transaction (the window
// passes UnifyIdNumberRows, desk/common/id_number_update.h; false rolls
// everything back: NotUnified), then beforeCommit (the driver's photo goes
// in place there; what it raises rolls the entry back).
VehicleOutcome SaveNewEntry(db::Connection &connection, const VehicleValues &entry,
                            const std::function<bool(const QString &)> &unify = {},
                            const std::function<void()> &beforeCommit = {});

// An open entry corrected: the driver's Master row when there is one, and the
// 14 entry columns of row vrId, which must still be open.
VehicleOutcome SaveEntryEdit(db::Connection &connection, qint64 vrId, const VehicleValues &entry);

// The exit of the open entry vrId (completed only while still open), or, for
// vrId 0, an exit-only row; beforeCommit runs just before the commit.
VehicleOutcome SaveExit(db::Connection &connection, qint64 vrId, const VehicleValues &exit,
                        const std::function<void()> &beforeCommit = {});

// A finished visit corrected: the 14 exit-side columns of row vrId.
VehicleOutcome SaveExitEdit(db::Connection &connection, qint64 vrId, const VehicleValues &exit);

// Deletes row vrId, which must still be open (or, finished, still have its
// exit); NotFound when it is not. Answers whether any row of the number
// remains in remaining.
VehicleOutcome DeleteVisit(db::Connection &connection, qint64 vrId, bool finished, const QString &idNo,
                           bool &remaining);

} // namespace desk::records
