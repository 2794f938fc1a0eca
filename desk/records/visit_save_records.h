#pragma once

#include "desk/records/visit_values.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace db {
class Connection;
class Recordset;
}

// The saves of the Visitor Registration tab. Each runs in one transaction on
// the connection given: its checks run again inside it, so that two desks on
// one database cannot give one badge to two visitors or check one visitor in
// twice, and a failure rolls everything back before it reaches the caller
// (as core::RuntimeError). A refusal found inside the transaction rolls back
// too and comes back as the outcome. A save whose COMMIT lost its
// connection (db::errors::OutcomeUnknown) is looked up: found, it is Saved;
// not found, or not to be looked up, it raises OutcomeUnknown saying which.
// A competing visit that left before its refusal could be looked into
// gives the save another try.
namespace desk::records {

enum class SaveOutcome {
    Saved,
    VisitorOnSite, // a visit on site has the same first 12 characters
    BadgeInUse,    // another visitor on site wears the badge, or a vehicle inside holds it
    NotOnSite,     // the visit to change is no longer on site
};

struct SaveResult {
    SaveOutcome outcome;
    QString badgeOnSite; // VisitorOnSite: the badge that visit wears
};

// A check-in: the visit, its declared lines (IDId 0) under a declaration of
// their own, the picked appointment marked as attended when its name and
// company are the visitor's, and the visitor's Master row written: the row
// stored under the number, else one whose first 12 characters are the
// 12-character number (its Id becomes the number), else a new row.
struct CheckIn {
    VisitValues visit;
    qint32 appointmentId = 0;
    const db::Recordset *lines = nullptr; // held lines to write, or none
    // Runs after the writes, just before the commit (the new visitor's
    // photo goes in place there); what it raises rolls the check-in back.
    std::function<void()> beforeCommit = {};
};
SaveResult SaveCheckIn(db::Connection &connection, const CheckIn &checkIn);

// A correction of the visit stored as row rowId (its RowId): every value,
// Id included, then the held lines (SaveItemDeclaration) and the Master row
// stored exactly under idText. Refused when another visitor on site wears the
// badge or has the same first 12 characters.
struct Edit {
    qint64 rowId = 0;
    QString idText; // the identity box as typed
    VisitValues visit;
    const db::Recordset *lines = nullptr; // held lines that changed, or none
};
SaveResult SaveEdit(db::Connection &connection, const Edit &edit);

// Removes the visit stored as row rowId and the visitor's open declaration
// under idText; the photo, the Master row and the finished visits stay.
SaveResult SaveDelete(db::Connection &connection, qint64 rowId, const QString &idText);

// The check-out: removes the visit stored as row rowId, which must still wear
// the badge, and records it as finished at `at` (to the minute), keyed out
// by keyedOutBy.
SaveResult SaveCheckOut(db::Connection &connection, qint64 rowId, const VisitValues &visit, const QString &keyedOutBy,
                        const QDateTime &at);

// The open declaration of idText while its visitor is on site, whose items
// the check-out lets out; nullopt when there is none.
std::optional<qint32> OpenDeclarationOnSite(db::Connection &connection, const QString &idText);

} // namespace desk::records
