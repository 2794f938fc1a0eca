/*
 * Carries out the four saves of a visit: check-in, correction, deletion and check-out. Each public
 * Save function wraps a function ending in Once, which opens one transaction, checks, writes and
 * commits; a return before Commit leaves the transaction to roll back. Check-in and correction
 * also pass through GuardedByTheIndexes, which turns a duplicate key into a refusal or another
 * try. Around that, LookedUpWhenUnknown asks the database whether the write is there when the
 * commit's outcome is unknown. Text and DateOf prepare the values for the writes and for those
 * questions alike, so that the two compare equal.
 */
#include "desk/records/visit_save_records.h"

#include "desk/records/declaration_records.h"

#include "desk/records/declared_item_records.h"
#include "desk/records/id_rule.h"
#include "desk/records/visitor_lookup_records.h"
#include "desk/records/visitor_records.h"

#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/fieldtype.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace desk::records {

namespace {

core::Value DateOf(const QString &text) { return db::CoerceValue(text, db::FieldType::Date); }

// The badge of another visit on site with the same first 12 characters.
std::optional<QString> OtherVisitOnSite(db::Connection &connection, const QString &id, qint64 exceptRow)
{
    db::Params params;
    const QString sql = QStringLiteral("SELECT Badge FROM Registration WHERE ") +
                        SameFirst12(QStringLiteral("Id"), id, params) + QStringLiteral(" AND RowId <> ?");
    // SameFirst12 has already put its own value into params while the text was built, so the row
    // goes in last, to meet the last placeholder.
    params.push_back(exceptRow);
    db::Recordset rs;
    rs.Open(sql, params, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return rs.Field(0).ToString();
}

// The row exceptRow does not count, so a correction may keep the badge its own visit wears.
bool BadgeWornByOther(db::Connection &connection, const QString &badge, qint64 exceptRow)
{
    // The statement selects the constant 1, so a Null result can only mean that no row matched.
    return !connection
                .ExecuteScalar(QStringLiteral("SELECT 1 FROM Registration WHERE Badge = ? AND RowId <> ?"),
                               {badge, exceptRow})
                .IsNull();
}

// The gate hands badges to drivers too: a vehicle inside keeps its badge
// until its exit is saved.
bool BadgeHeldByVehicleInside(db::Connection &connection, const QString &badge)
{
    return !connection
                .ExecuteScalar(
                    QStringLiteral("SELECT 1 FROM VehicleRegistration WHERE BadgeNo = ? AND Date_Out IS NULL"), {badge})
                .IsNull();
}

// The refusals both desks' checks share, inside the transaction.
std::optional<SaveResult> Refusal(db::Connection &connection, const VisitValues &visit, qint64 exceptRow)
{
    // The visitor is checked before the badge, which decides the outcome when both clash: a
    // visitor on site with V01 who is checked in again with V01 gets VisitorOnSite and "V01", not
    // BadgeInUse.
    if (const std::optional<QString> badge = OtherVisitOnSite(connection, visit.idNumber, exceptRow))
        return SaveResult{SaveOutcome::VisitorOnSite, *badge};
    if (BadgeWornByOther(connection, visit.badge, exceptRow) || BadgeHeldByVehicleInside(connection, visit.badge))
        return SaveResult{SaveOutcome::BadgeInUse, {}};
    return std::nullopt;
}

// An empty box is stored as the empty text, never as Null.
QString Text(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

// The ten values stand in the order of the column lists in CheckInOnce's INSERT, EditOnce's UPDATE
// and SaveEdit's look-up; a change to one has to be made in all four. Name, company and contact
// are absent because they go to the Master row.
db::Params VisitColumns(const VisitValues &v)
{
    return {Text(v.idNumber),   Text(v.purpose), Text(v.person),   Text(v.carNo), Text(v.category),
            Text(v.department), Text(v.badge),   DateOf(v.dateIn), v.timeIn,      Text(v.keyedBy)};
}

// The visitor's row found under storedId takes the visit's number, name,
// company and contact; with none found the row is added.
void WriteVisitorRow(db::Connection &connection, const VisitValues &v, const std::optional<QString> &storedId)
{
    const Visitor visitor{Text(v.idNumber), Text(v.name), Text(v.company), Text(v.contact)};
    if (storedId)
        RenumberVisitor(connection, *storedId, visitor);
    else
        AddVisitor(connection, visitor);
}

// Passed as the row to leave out when the visit has no row yet. The checks then compare against
// every visit on site, as long as no stored RowId is negative.
constexpr qint64 NoRow = -1;

// Counts every run of the save, the first included, so at most two are repeats.
constexpr int SaveAttempts = 3;

// Whether the visit stored as row rowId is still on site.
bool VisitStored(db::Connection &connection, qint64 rowId)
{
    return !connection.ExecuteScalar(QStringLiteral("SELECT 1 FROM Registration WHERE RowId = ?"), {rowId}).IsNull();
}

// Runs a save whose checks may have passed while another desk stored the
// same visitor or badge: the unique indexes of the visits on site refuse the
// second write, and once this save's transaction has rolled back the checks
// tell which refusal it is. When they find none, the other visit has left
// meanwhile (checked out or deleted): the save is tried again, its checks
// first. A refusal that keeps slipping away ends as the badge's refusal.
template <class Save>
SaveResult GuardedByTheIndexes(db::Connection &connection, const VisitValues &v, qint64 row, Save save)
{
    // Each pass returns, throws or goes round. With a duplicate key on every run and no refusal
    // found, passes 1 and 2 go round and pass 3 ends as BadgeInUse.
    for (int attempt = 1;; ++attempt) {
        try {
            // The transaction is a local of the function save calls, so unwinding has ended it
            // before the handler below runs its checks.
            return save();
        } catch (const core::RuntimeError &e) {
            // Any other error goes on to the caller; a commit of unknown outcome must get through
            // here to reach LookedUpWhenUnknown.
            if (e.Number() != db::errors::DuplicateKey)
                throw;
            if (std::optional<SaveResult> refused = Refusal(connection, v, row))
                return *refused;
            if (attempt == SaveAttempts)
                return {SaveOutcome::BadgeInUse, {}};
        }
    }
}

// A save whose COMMIT lost its connection is looked up (db::SavedOrLookedUp).
template <class Save>
SaveResult LookedUpWhenUnknown(Save save, const std::function<bool()> &stored)
{
    return db::SavedOrLookedUp(save, stored, QStringLiteral("visit"), SaveResult{SaveOutcome::Saved, {}});
}

// The visit, its lines, the appointment and the Master row are written in one transaction, so a
// failure at any step leaves none of them behind.
SaveResult CheckInOnce(db::Connection &connection, const CheckIn &checkIn)
{
    const VisitValues &v = checkIn.visit;
    db::Transaction transaction(connection);
    if (std::optional<SaveResult> refused = Refusal(connection, v, NoRow))
        return *refused;
    connection.Execute(QStringLiteral("INSERT INTO Registration (Id, Purpose, Person, Carno, cat, Dept, Badge, "
                                      "DATEIN, timein, KeyedBy) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       VisitColumns(v));
    if (checkIn.lines)
        WriteCheckInLines(connection, *checkIn.lines, v);
    // The number of rows changed is not looked at: a check-in without a matching appointment goes
    // on all the same.
    connection.Execute(QStringLiteral("UPDATE Appointment SET Flag = 'T' WHERE ID = ? AND Name = ? AND Company = ?"),
                       {checkIn.appointmentId, v.name, v.company});
    // FindVisitorId looks without the retry. With only 8001010155551234 stored, a check-in of
    // 800101015555 finds that row and renumbers it; the other way round nothing is found and a
    // second row is added.
    WriteVisitorRow(connection, v, FindVisitorId(connection, v.idNumber));
    if (checkIn.beforeCommit)
        checkIn.beforeCommit();
    transaction.Commit();
    return {SaveOutcome::Saved, {}};
}

SaveResult EditOnce(db::Connection &connection, const Edit &edit)
{
    const VisitValues &v = edit.visit;
    db::Transaction transaction(connection);
    // Asked before the refusals, so that a visit already gone is reported as NotOnSite and not as
    // a clash with somebody else's.
    if (connection.ExecuteScalar(QStringLiteral("SELECT 1 FROM Registration WHERE RowId = ?"), {edit.rowId}).IsNull())
        return {SaveOutcome::NotOnSite, {}};
    if (std::optional<SaveResult> refused = Refusal(connection, v, edit.rowId))
        return *refused;
    db::Params params = VisitColumns(v);
    // The eleventh value, for the WHERE clause after the ten columns.
    params.push_back(edit.rowId);
    connection.Execute(QStringLiteral("UPDATE Registration SET Id = ?, Purpose = ?, Person = ?, Carno = ?, cat = ?, "
                                      "Dept = ?, Badge = ?, DATEIN = ?, timein = ?, KeyedBy = ? WHERE RowId = ?"),
                       params);
    if (edit.lines)
        SaveItemDeclaration(connection, *edit.lines, v);
    // Goes by the exact text, not by the 12-character rule a check-in uses; with no row stored
    // under it, WriteVisitorRow adds one.
    const std::optional<Visitor> stored = StoredVisitor(connection, edit.idText);
    WriteVisitorRow(connection, v, stored ? std::optional(stored->id) : std::nullopt);
    transaction.Commit();
    return {SaveOutcome::Saved, {}};
}

SaveResult DeleteOnce(db::Connection &connection, qint64 rowId, const QString &idText)
{
    db::Transaction transaction(connection);
    // The count of deleted rows doubles as the check: 0 means the visit had already gone, and
    // nothing else is touched.
    if (connection.Execute(QStringLiteral("DELETE FROM Registration WHERE RowId = ?"), {rowId}) == 0)
        return {SaveOutcome::NotOnSite, {}};
    DeleteOpenDeclaration(connection, idText);
    transaction.Commit();
    return {SaveOutcome::Saved, {}};
}

SaveResult CheckOutOnce(db::Connection &connection, qint64 rowId, const VisitValues &v, const QString &keyedOutBy,
                        const QDateTime &at)
{
    db::Transaction transaction(connection);
    // The badge is part of the condition, so a visit whose badge was changed since the caller read
    // it is not checked out and counts as NotOnSite.
    if (connection.Execute(QStringLiteral("DELETE FROM Registration WHERE RowId = ? AND Badge = ?"),
                           {rowId, v.badge}) == 0)
        return {SaveOutcome::NotOnSite, {}};
    // Seconds are dropped: 14:05:37 is stored as 14:05:00.
    const QTime minute(at.time().hour(), at.time().minute());
    // The finished visit is written from the caller's values, not from the deleted row, and also
    // takes the company and contact. The column order differs from that of VisitColumns, so the
    // values are listed here.
    connection.Execute(QStringLiteral("INSERT INTO RegistrationOut (ID, Badge, Dept, DateIn, TimeIn, Cat, KeyedBy, "
                                      "DateOut, TimeOut, Purpose, Person, CarNo, KeyedOutBy, CompanyName, ContactNo) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {Text(v.idNumber), Text(v.badge), Text(v.department), DateOf(v.dateIn), v.timeIn,
                        Text(v.category), Text(v.keyedBy), at.date(), minute, Text(v.purpose), Text(v.person),
                        Text(v.carNo), Text(keyedOutBy), Text(v.company), Text(v.contact)});
    transaction.Commit();
    return {SaveOutcome::Saved, {}};
}

} // namespace

SaveResult SaveCheckIn(db::Connection &connection, const CheckIn &checkIn)
{
    const VisitValues &v = checkIn.visit;
    return LookedUpWhenUnknown(
        [&] { return GuardedByTheIndexes(connection, v, NoRow, [&] { return CheckInOnce(connection, checkIn); }); },
        [&] {
            // The RowId of the new visit is not at hand after a lost commit, so it is recognised
            // by number, badge, date and time in.
            return !connection
                        .ExecuteScalar(QStringLiteral("SELECT 1 FROM Registration WHERE Id = ? AND Badge = ? AND "
                                                      "DATEIN = ? AND timein = ?"),
                                       {Text(v.idNumber), Text(v.badge), DateOf(v.dateIn), v.timeIn})
                        .IsNull();
        });
}

SaveResult SaveEdit(db::Connection &connection, const Edit &edit)
{
    return LookedUpWhenUnknown(
        [&] {
            return GuardedByTheIndexes(connection, edit.visit, edit.rowId, [&] { return EditOnce(connection, edit); });
        },
        [&] {
            // The row existed before the save, so finding it would prove nothing; its columns must
            // hold the new values too.
            db::Params params = VisitColumns(edit.visit);
            params.push_back(edit.rowId);
            return !connection
                        .ExecuteScalar(QStringLiteral("SELECT 1 FROM Registration WHERE Id = ? AND Purpose = ? AND "
                                                      "Person = ? AND Carno = ? AND cat = ? AND Dept = ? AND Badge = ? "
                                                      "AND DATEIN = ? AND timein = ? AND KeyedBy = ? AND RowId = ?"),
                                       params)
                        .IsNull();
        });
}

SaveResult SaveDelete(db::Connection &connection, qint64 rowId, const QString &idText)
{
    // Needs no index guard, since it stores no visit on site. The missing row is taken as the sign
    // that the deletion went through.
    return LookedUpWhenUnknown([&] { return DeleteOnce(connection, rowId, idText); },
                               [&] { return !VisitStored(connection, rowId); });
}

SaveResult SaveCheckOut(db::Connection &connection, qint64 rowId, const VisitValues &v, const QString &keyedOutBy,
                        const QDateTime &at)
{
    // Removal and finished record commit together, so the row's absence is taken to mean that both
    // are done.
    return LookedUpWhenUnknown([&] { return CheckOutOnce(connection, rowId, v, keyedOutBy, at); },
                               [&] { return !VisitStored(connection, rowId); });
}

std::optional<qint32> OpenDeclarationOnSite(db::Connection &connection, const QString &idText)
{
    // The id is narrowed to 32 bits and has to fit in them.
    if (const std::optional<qint64> id = FindPendingDeclarationOnSite(connection, idText))
        return qint32(*id);
    return std::nullopt;
}

} // namespace desk::records
