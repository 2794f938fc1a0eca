/*
 * Reads and writes the vehicle visits of VehicleRegistration, where one row holds both the entry
 * and the exit. Queries fill a recordset or hand back a VehicleVisit, an ID number or a list;
 * saves answer with a VehicleOutcome. A save has two layers: the function ending in Once does the
 * work in one transaction, and its public caller wraps it in db::SavedOrLookedUp with a RowHolds
 * test for a lost connection. New and edited entries also pass EntryRefusal inside the transaction
 * and GuardedByTheIndexes around it. An outcome other than Saved returns before Commit, so nothing
 * of that attempt stays.
 */
#include "desk/records/vehicle_records.h"

#include "desk/records/gate_statements.h"
#include "desk/records/visitor_lookup_records.h"
#include "desk/records/visitor_records.h"

#include "desk/base/text_column.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/fieldtype.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace desk::records {

namespace {

// Written with the terms of the partial unique indexes, so that the open
// entries are read from them.
const QString IsOpen = QStringLiteral("Date_Out IS NULL");

// The fourteen columns stand in the order of EntryParams, as the values are bound by position. The
// UPDATE in SaveEntryEditOnce repeats this order and has to change with it.
const QString EntryColumns = QStringLiteral("IDNo, Name, Company, BadgeNo, ContactNo, VehicleNo, VehicleType, "
                                            "DONo_In, InvoiceNo_In, Remarks, Location_In, KeyedBy_In, Date_In, "
                                            "Time_In");

// The first row of a query that reads every column; the rows past it are
// never fetched.
std::optional<VehicleVisit> FirstVisit(db::Connection &connection, const QString &sql, const db::Params &params)
{
    db::Recordset rs;
    // LIMIT is appended to the text, so sql must end where it can follow, after any ORDER BY.
    // Callers order by VRId DESC, which makes the one row the newest.
    rs.Open(sql + QStringLiteral(" LIMIT 1"), params, connection, db::CursorType::Static, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return VisitOf(rs);
}

// The first column of the first row. No row and a Null in that column both come back as nullopt.
std::optional<QString> FirstText(db::Connection &connection, const QString &sql, const db::Params &params)
{
    const core::Value value = connection.ExecuteScalar(sql, params);
    if (value.IsNull())
        return std::nullopt;
    return value.ToString();
}

// Meant for SELECT 1 queries: the constant is not Null, so a Null answer can only mean that no row
// matched.
bool Exists(db::Connection &connection, const QString &sql, const db::Params &params)
{
    return !connection.ExecuteScalar(sql, params).IsNull();
}

// Bound by position to EntryColumns and to the UPDATE of SaveEntryEditOnce, which adds the VRId
// after these fourteen.
db::Params EntryParams(const VehicleValues &e)
{
    return {e.idNo, e.name,      e.company, e.badgeNo,  e.contactNo, e.vehicleNo, e.vehicleType,
            e.doNo, e.invoiceNo, e.remarks, e.location, e.keyedBy,   e.date,      e.time};
}

// Gives fourteen values in the order of ExitAssignments, or thirteen without the badge for the
// INSERT of SaveExitOnce, which has no BadgeNo column. Location comes before remarks here, the
// other way round from EntryParams.
db::Params ExitParams(const VehicleValues &x, bool withBadge)
{
    db::Params params{x.idNo, x.name, x.company};
    if (withBadge)
        params.push_back(x.badgeNo);
    for (const core::Value &v : db::Params{x.contactNo, x.vehicleNo, x.vehicleType, x.doNo, x.invoiceNo, x.location,
                                           x.remarks, x.keyedBy, x.date, x.time})
        params.push_back(v);
    return params;
}

const QString ExitAssignments = QStringLiteral(
    "IDNo = ?, Name = ?, Company = ?, BadgeNo = ?, ContactNo = ?, VehicleNo = ?, VehicleType = ?, DONo_Out = ?, "
    "InvoiceNo_Out = ?, Location_Out = ?, Remarks = ?, KeyedBy_Out = ?, Date_Out = ?, Time_Out = ?");

// The driver's row under the number itself, once the 12-character rule
// finds him (a row under another form is left to the unification); one that
// is not found is added only when insertWhenMissing.
void WriteDriver(db::Connection &connection, const VehicleValues &e, bool insertWhenMissing)
{
    // Only the driver's own row gets the trimmed texts; the visit row is written with the values
    // as given.
    const Visitor driver{e.idNo, core::Trim(e.name), core::Trim(e.company), core::Trim(e.contactNo)};
    if (FindVisitor(connection, e.idNo))
        UpdateVisitor(connection, driver);
    else if (insertWhenMissing)
        AddVisitor(connection, driver);
}

// The refusal an entry meets, checked inside its transaction.
std::optional<VehicleOutcome> EntryRefusal(db::Connection &connection, const VehicleValues &e, qint64 exceptVrId)
{
    // The driver is checked before the badge, so an entry that fails on both is answered with
    // DriverInside. A new entry passes exceptVrId 0; an edit passes its own VRId, or the row being
    // edited would refuse itself.
    if (Exists(connection,
               QStringLiteral("SELECT 1 FROM VehicleRegistration WHERE IDNo = ? AND ") + IsOpen +
                   QStringLiteral(" AND VRId <> ?"),
               {e.idNo, exceptVrId}))
        return VehicleOutcome::DriverInside;
    // BadgeHeld cannot leave out a row by VRId, so an edit asks the same two tables itself. For
    // example, saving visit 41 with its badge unchanged skips row 41, but is refused when another
    // open entry or a visitor in Registration has that badge.
    const bool badgeTaken = exceptVrId == 0
                                ? BadgeHeld(connection, e.badgeNo)
                                : Exists(connection,
                                         QStringLiteral("SELECT 1 FROM VehicleRegistration WHERE BadgeNo = ? AND ") +
                                             IsOpen + QStringLiteral(" AND VRId <> ?"),
                                         {e.badgeNo, exceptVrId}) ||
                                      Exists(connection, QStringLiteral("SELECT 1 FROM Registration WHERE Badge = ?"),
                                             {e.badgeNo});
    if (badgeTaken)
        return VehicleOutcome::BadgeInUse;
    return std::nullopt;
}

// Runs a write whose checks passed while another desk took the same badge or
// number: the partial unique indexes refuse the second write, and once this
// write has rolled back the checks say which refusal it is.
template <class Write>
VehicleOutcome GuardedByTheIndexes(db::Connection &connection, const VehicleValues &e, qint64 exceptVrId, Write write)
{
    // Two desks may save badge 7 at the same moment and both pass the checks. The second write
    // then fails with DuplicateKey, the checks run again, now see the first desk's row, and the
    // answer is BadgeInUse instead of an error.
    try {
        return write();
    } catch (const core::RuntimeError &error) {
        // Other errors go on unchanged, among them the lost connection that the outer
        // SavedOrLookedUp has to see.
        if (error.Number() != db::errors::DuplicateKey)
            throw;
        // The transaction is a local of write and is gone by the time this handler runs, so the
        // checks read what is committed and not the failed attempt.
        if (const std::optional<VehicleOutcome> refused = EntryRefusal(connection, e, exceptVrId))
            return *refused;
        // The duplicate came from something the checks do not cover, or the other row has gone
        // again; the original error is kept.
        throw;
    }
}

// One row changed, or the row is no longer what the window showed.
VehicleOutcome OneRow(qint64 changed) { return changed == 1 ? VehicleOutcome::Saved : VehicleOutcome::NotFound; }

} // namespace

// Lists the oldest visit first. The cursor is Keyset with Optimistic locking, while the other
// recordsets opened here are read-only.
void OpenBrowsedVisits(db::Recordset &rows, db::Connection &connection, bool finished)
{
    rows.Open(finished ? QStringLiteral("SELECT * FROM VehicleRegistration WHERE Time_Out IS NOT NULL ORDER BY VRId")
                       : QStringLiteral("SELECT * FROM VehicleRegistration WHERE Time_Out IS NULL ORDER BY VRId"),
              {}, connection, db::CursorType::Keyset, db::LockType::Optimistic);
}

// Needs a row with every column named below, hence the SELECT * of the queries that feed it. The
// values fill VehicleVisit by position, so a field added to that struct needs its column at the
// same place here.
VehicleVisit VisitOf(const db::Recordset &rs)
{
    auto text = [&](const char *column) { return rs.Field(QLatin1String(column)).ToString(); };
    // Dates and times stay core::Value so that a Null survives: an open entry has no Date_Out, and
    // an exit saved without an entry has no Date_In.
    auto value = [&](const char *column) { return rs.Field(QLatin1String(column)); };
    const core::Value vrId = value("VRId");
    // A Null VRId becomes 0, the number the saves take to mean "no row yet".
    return {vrId.IsNull() ? 0 : vrId.ToLong(),
            text("IDNo"),
            text("Name"),
            text("Company"),
            text("BadgeNo"),
            text("ContactNo"),
            text("VehicleNo"),
            text("VehicleType"),
            text("DONo_In"),
            text("InvoiceNo_In"),
            text("Remarks"),
            text("Location_In"),
            text("KeyedBy_In"),
            value("Date_In"),
            value("Time_In"),
            text("DONo_Out"),
            text("InvoiceNo_Out"),
            text("Location_Out"),
            text("KeyedBy_Out"),
            value("Date_Out"),
            value("Time_Out")};
}

// Both days are included, so first equal to last gives a single day. A Null date is never BETWEEN
// two days: by exit the entries still open drop out, and by entry the exits saved without one.
// VRId settles the order of rows with the same date and time.
void OpenVehiclesInRange(db::Recordset &rows, db::Connection &connection, const QDate &first, const QDate &last,
                         bool byExit)
{
    rows.Open(byExit ? QStringLiteral("SELECT * FROM VehicleRegistration WHERE Date_Out BETWEEN ? AND ? "
                                      "ORDER BY Date_Out, Time_Out, VRId")
                     : QStringLiteral("SELECT * FROM VehicleRegistration WHERE Date_In BETWEEN ? AND ? "
                                      "ORDER BY Date_In, Time_In, VRId"),
              {first, last}, connection, db::CursorType::Static, db::LockType::ReadOnly);
}

// A column name cannot be a parameter, so column becomes part of the SQL text; pass a fixed column
// name, not typed text. %2 turns "IS NULL" into "IS NOT NULL" for finished visits.
QStringList DistinctValuesOf(db::Connection &connection, const char *column, bool finished)
{
    return TextColumn(connection,
                      QStringLiteral("SELECT DISTINCT %1 FROM VehicleRegistration WHERE Time_Out IS %2NULL ORDER BY %1")
                          .arg(QLatin1String(column), finished ? QStringLiteral("NOT ") : QString()));
}

// Only visitors are considered: a badge on an open vehicle entry is still listed here, and is
// refused later by EntryRefusal when the entry is saved.
QStringList BadgesNoVisitorWears(db::Connection &connection)
{
    return TrimmedTextColumn(connection, QStringLiteral("SELECT badge_no FROM Badge WHERE badge_no NOT IN "
                                                        "(SELECT Badge FROM Registration) ORDER BY badge_no"));
}

QStringList BadgesInside(db::Connection &connection)
{
    return TrimmedTextColumn(connection, QStringLiteral("SELECT BadgeNo FROM VehicleRegistration WHERE ") + IsOpen +
                                             QStringLiteral(" AND BadgeNo IS NOT NULL ORDER BY BadgeNo"));
}

// A badge is held by a visitor in Registration or by an open vehicle entry; finished visits do not
// hold one. An empty badge is held by nobody. exceptIdNo lets a driver's own open entry pass, but
// does not excuse a visitor's row.
bool BadgeHeld(db::Connection &connection, const QString &badge, const QString &exceptIdNo)
{
    if (badge.isEmpty())
        return false;
    if (Exists(connection, QStringLiteral("SELECT 1 FROM Registration WHERE Badge = ?"), {badge}))
        return true;
    // Tests isNull and not isEmpty: only a null exceptIdNo means that nobody is excepted.
    if (exceptIdNo.isNull())
        return Exists(connection, QStringLiteral("SELECT 1 FROM VehicleRegistration WHERE BadgeNo = ? AND ") + IsOpen,
                      {badge});
    return Exists(connection,
                  QStringLiteral("SELECT 1 FROM VehicleRegistration WHERE BadgeNo = ? AND ") + IsOpen +
                      QStringLiteral(" AND IDNo <> ?"),
                  {badge, exceptIdNo});
}

// Rows marked as purged do not count, and the lowest RowId wins when several remain. The result is
// nullopt only when no row matches.
std::optional<QString> BlackListAction(db::Connection &connection, const QString &idNo)
{
    // Read through a recordset because the row itself is what counts: FirstText would answer a
    // Null Action in the same way as a number that is not listed.
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Action FROM BlackListed WHERE PURGE = 'N' AND Id = ? ORDER BY RowId"), {idNo},
            connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return core::Trim(rs.Field(0).ToString());
}

// Returns the number as the row stores it, not the one asked for, since IdRule decides what
// matches.
std::optional<QString> OpenEntryUnderNumber(db::Connection &connection, const QString &idNo)
{
    db::Params params;
    // IdRule writes its values into params along with the condition, so it runs before the
    // statement is put together.
    const QString where = IdRule(QStringLiteral("IDNo"), idNo, params);
    return FirstText(connection,
                     QStringLiteral("SELECT IDNo FROM VehicleRegistration WHERE ") + where + QStringLiteral(" AND ") +
                         IsOpen + QStringLiteral(" ORDER BY VRId DESC"),
                     params);
}

// Looks for an open entry made under the shortened number: 800101015555X, with 13 characters, is
// looked for as 800101015555. The match is exact, without IdRule.
std::optional<QString> OpenEntryUnderFirst12(db::Connection &connection, const QString &idNo)
{
    // For a number of 12 characters or fewer that is the number itself,
    // which OpenEntryUnderNumber has looked for.
    if (idNo.size() <= CardIdLength)
        return std::nullopt;
    return FirstText(connection,
                     QStringLiteral("SELECT IDNo FROM VehicleRegistration WHERE IDNo = ? AND ") + IsOpen +
                         QStringLiteral(" ORDER BY VRId DESC"),
                     {idNo.left(CardIdLength)});
}

// Open and finished visits both count. The rule of IdRule is tried first, and only when it finds
// nothing the first characters alone.
std::optional<VehicleVisit> NewestVisit(db::Connection &connection, const QString &idNo)
{
    db::Params params;
    const QString where = IdRule(QStringLiteral("IDNo"), idNo, params);
    if (std::optional<VehicleVisit> visit = FirstVisit(
            connection, QStringLiteral("SELECT * FROM VehicleRegistration WHERE ") + where + " ORDER BY VRId DESC",
            params))
        return visit;
    // The second attempt is made for numbers of exactly LongIdLength, unlike
    // OpenEntryUnderFirst12, which shortens any number longer than CardIdLength.
    if (idNo.size() != LongIdLength)
        return std::nullopt;
    return FirstVisit(connection, QStringLiteral("SELECT * FROM VehicleRegistration WHERE IDNo = ? ORDER BY VRId DESC"),
                      {idNo.left(CardIdLength)});
}

// Matches the number exactly as given, as NewestFinishedVisit and NewestRowOf do; a row under
// another form of the number is not found.
std::optional<VehicleVisit> NewestOpenEntry(db::Connection &connection, const QString &idNo)
{
    return FirstVisit(connection,
                      QStringLiteral("SELECT * FROM VehicleRegistration WHERE IDNo = ? AND Time_Out IS NULL "
                                     "ORDER BY VRId DESC"),
                      {idNo});
}

std::optional<VehicleVisit> NewestFinishedVisit(db::Connection &connection, const QString &idNo)
{
    return FirstVisit(connection,
                      QStringLiteral("SELECT * FROM VehicleRegistration WHERE IDNo = ? AND Time_Out IS NOT NULL "
                                     "ORDER BY VRId DESC"),
                      {idNo});
}

// Takes the row with the highest VRId whether it is open or finished, with no second attempt under
// a shortened number.
std::optional<VehicleVisit> NewestRowOf(db::Connection &connection, const QString &idNo)
{
    return FirstVisit(connection, QStringLiteral("SELECT * FROM VehicleRegistration WHERE IDNo = ? ORDER BY VRId DESC"),
                      {idNo});
}

std::optional<VehicleVisit> OpenEntryWithBadge(db::Connection &connection, const QString &badge)
{
    return FirstVisit(connection,
                      QStringLiteral("SELECT * FROM VehicleRegistration WHERE BadgeNo = ? AND ") + IsOpen +
                          QStringLiteral(" ORDER BY VRId DESC"),
                      {badge});
}

// The counterpart of DistinctValuesOf: with the same column and finished flag, a value picked from
// that list leads to the ID number of its newest visit. The column is put into the text here too,
// while the value is a parameter. Gives nullopt when the row has changed or gone since the list
// was read.
std::optional<QString> IdOfPick(db::Connection &connection, const char *column, const QString &value, bool finished)
{
    return FirstText(connection,
                     QStringLiteral("SELECT IDNo FROM VehicleRegistration WHERE %1 = ? AND Time_Out IS %2NULL "
                                    "ORDER BY VRId DESC")
                         .arg(QLatin1String(column), finished ? QStringLiteral("NOT ") : QString()),
                     {value});
}

// An empty number has no open entry, so rows saved without a number are not taken for a match.
bool HasOpenEntry(db::Connection &connection, const QString &idNo)
{
    if (idNo.isEmpty())
        return false;
    return Exists(connection, QStringLiteral("SELECT 1 FROM VehicleRegistration WHERE IDNo = ? AND ") + IsOpen, {idNo});
}

// Counts open and finished visits alike; DeleteVisit uses it to tell whether the driver has rows
// left.
bool HasVehicleRow(db::Connection &connection, const QString &idNo)
{
    return Exists(connection, QStringLiteral("SELECT 1 FROM VehicleRegistration WHERE IDNo = ?"), {idNo});
}

QStringList OpenEntryIds(db::Connection &connection)
{
    return TrimmedTextColumn(connection, QStringLiteral("SELECT DISTINCT IDNo FROM VehicleRegistration WHERE ") +
                                             IsOpen + QStringLiteral(" AND Date_In IS NOT NULL ORDER BY IDNo"));
}

namespace {

// The word the message of a lost outcome names the record by.
const QString VisitWord = QStringLiteral("vehicle visit");

// One column to compare in RowHolds; the type goes to the dialect, which words the test for it.
struct Held {
    QString column;
    db::FieldType type;
    core::Value value;
};

// Whether a row of VehicleRegistration (row vrId, when not 0) holds every
// value given and meets condition: the lookup of a save whose outcome was
// lost.
bool RowHolds(db::Connection &connection, qint64 vrId, const std::vector<Held> &values, const QString &condition = {})
{
    // At least one test is needed, from a value, a vrId or a condition, or the WHERE would be left
    // empty.
    QStringList tests;
    db::Params params;
    // Parameters are bound by position: one for each value, in the order of the tests, and the
    // VRId after them. The condition comes last and must not contain a placeholder of its own.
    for (const Held &h : values) {
        tests << connection.dialect().SameAs(h.column, h.type);
        params.push_back(h.value);
    }
    if (vrId != 0) {
        tests << QStringLiteral("VRId = ?");
        params.push_back(vrId);
    }
    if (!condition.isEmpty())
        tests << condition;
    return !connection
                .ExecuteScalar(QStringLiteral("SELECT 1 FROM VehicleRegistration WHERE ") +
                                   tests.join(QStringLiteral(" AND ")),
                               params)
                .IsNull();
}

// Each column listed must be written by both entry saves with this same value. Otherwise the
// lookup would miss a row the server kept and take the save for lost.
std::vector<Held> EntryHeld(const VehicleValues &e)
{
    using T = db::FieldType;
    return {{"IDNo", T::Text, e.idNo},       {"BadgeNo", T::Text, e.badgeNo}, {"VehicleNo", T::Text, e.vehicleNo},
            {"Remarks", T::Text, e.remarks}, {"Date_In", T::Date, e.date},    {"Time_In", T::Time, e.time}};
}

// BadgeNo is left out because an exit saved without an entry does not write it, so a test on it
// could miss the row.
std::vector<Held> ExitHeld(const VehicleValues &x)
{
    using T = db::FieldType;
    return {{"IDNo", T::Text, x.idNo},           {"VehicleNo", T::Text, x.vehicleNo}, {"Remarks", T::Text, x.remarks},
            {"KeyedBy_Out", T::Text, x.keyedBy}, {"Date_Out", T::Date, x.date},       {"Time_Out", T::Time, x.time}};
}

// One attempt at a new entry: refusal checks, driver, visit row, unify, beforeCommit, Commit. The
// driver, the row and whatever the two callbacks write on this connection stand or fall together.
VehicleOutcome SaveNewEntryOnce(db::Connection &connection, const VehicleValues &entry,
                                const std::function<bool(const QString &)> &unify,
                                const std::function<void()> &beforeCommit)
{
    return GuardedByTheIndexes(connection, entry, 0, [&] {
        db::Transaction transaction(connection, db::TransactionLock::Immediate);
        // Checked in the same transaction as the write and before anything is written.
        if (const std::optional<VehicleOutcome> refused = EntryRefusal(connection, entry, 0))
            return *refused;
        WriteDriver(connection, entry, true);
        connection.Execute(QStringLiteral("INSERT INTO VehicleRegistration (") + EntryColumns +
                               QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           EntryParams(entry));
        // Runs after the INSERT, so it also finds the row just added. When it answers false, the
        // return skips Commit and takes back both the new row and the driver's changes. An empty
        // function is skipped.
        if (unify && !unify(entry.idNo))
            return VehicleOutcome::NotUnified;
        // The last step before Commit: an exception thrown here also undoes the entry.
        if (beforeCommit)
            beforeCommit();
        transaction.Commit();
        return VehicleOutcome::Saved;
    });
}

// Changes an entry that is still open; its own VRId is excepted from the checks, both the first
// time and after a duplicate.
VehicleOutcome SaveEntryEditOnce(db::Connection &connection, qint64 vrId, const VehicleValues &entry)
{
    return GuardedByTheIndexes(connection, entry, vrId, [&] {
        db::Transaction transaction(connection, db::TransactionLock::Immediate);
        if (const std::optional<VehicleOutcome> refused = EntryRefusal(connection, entry, vrId))
            return *refused;
        // An edit updates a driver it finds but does not add one.
        WriteDriver(connection, entry, false);
        db::Params params = EntryParams(entry);
        // Bound last, to the VRId in the WHERE.
        params.push_back(vrId);
        const qint64 changed = connection.Execute(
            QStringLiteral("UPDATE VehicleRegistration SET IDNo = ?, Name = ?, Company = ?, BadgeNo = ?, "
                           "ContactNo = ?, VehicleNo = ?, VehicleType = ?, DONo_In = ?, InvoiceNo_In = ?, "
                           "Remarks = ?, Location_In = ?, KeyedBy_In = ?, Date_In = ?, Time_In = ? "
                           "WHERE VRId = ? AND ") +
                IsOpen,
            params);
        // The visit was deleted, or another desk let it out meanwhile. Leaving without Commit also
        // takes back the driver update above.
        if (changed != 1)
            return VehicleOutcome::NotFound;
        transaction.Commit();
        return VehicleOutcome::Saved;
    });
}

// One attempt at an exit. With vrId 0 there is no entry to complete, and a row with only the exit
// side is added; otherwise the open entry vrId gets its exit columns.
VehicleOutcome SaveExitOnce(db::Connection &connection, qint64 vrId, const VehicleValues &exit,
                            const std::function<void()> &beforeCommit)
{
    db::Transaction transaction(connection);
    if (vrId == 0) {
        // Date_In and the other entry columns are not named, and SaveExit later knows such a row
        // by its Null Date_In.
        connection.Execute(QStringLiteral("INSERT INTO VehicleRegistration (IDNo, Name, Company, ContactNo, "
                                          "VehicleNo, VehicleType, DONo_Out, InvoiceNo_Out, Location_Out, Remarks, "
                                          "KeyedBy_Out, Date_Out, Time_Out) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                          "?, ?)"),
                           ExitParams(exit, false));
        if (beforeCommit)
            beforeCommit();
        transaction.Commit();
        return VehicleOutcome::Saved;
    }
    db::Params params = ExitParams(exit, true);
    params.push_back(vrId);
    // Only an entry still open is completed: one another desk let out
    // meanwhile keeps its exit.
    const VehicleOutcome outcome = OneRow(connection.Execute(
        QStringLiteral("UPDATE VehicleRegistration SET ") + ExitAssignments + " WHERE VRId = ? AND " + IsOpen, params));
    // beforeCommit is not run when no open entry was completed.
    if (outcome != VehicleOutcome::Saved)
        return outcome;
    if (beforeCommit)
        beforeCommit();
    transaction.Commit();
    return outcome;
}

// Corrects the exit of a visit already finished. The test on Date_Out keeps it from closing an
// open entry, which is the work of SaveExitOnce; such a row answers NotFound.
VehicleOutcome SaveExitEditOnce(db::Connection &connection, qint64 vrId, const VehicleValues &exit)
{
    db::Transaction transaction(connection);
    db::Params params = ExitParams(exit, true);
    params.push_back(vrId);
    const VehicleOutcome outcome = OneRow(connection.Execute(QStringLiteral("UPDATE VehicleRegistration SET ") +
                                                                 ExitAssignments +
                                                                 " WHERE VRId = ? AND Date_Out IS NOT NULL",
                                                             params));
    if (outcome == VehicleOutcome::Saved)
        transaction.Commit();
    return outcome;
}

// The visit is deleted only while it is in the state the caller saw: one shown as open and let out
// meanwhile is kept and answers NotFound. remaining is set only when the row was deleted.
VehicleOutcome DeleteVisitOnce(db::Connection &connection, qint64 vrId, bool finished, const QString &idNo,
                               bool &remaining)
{
    db::Transaction transaction(connection);
    const VehicleOutcome outcome = OneRow(
        connection.Execute(QStringLiteral("DELETE FROM VehicleRegistration WHERE VRId = ? AND Date_Out IS ") +
                               (finished ? QStringLiteral("NOT NULL") : QStringLiteral("NULL")),
                           {vrId}));
    if (outcome != VehicleOutcome::Saved)
        return outcome;
    // Asked after the DELETE and in the same transaction, so the deleted row is not counted.
    remaining = HasVehicleRow(connection, idNo);
    transaction.Commit();
    return outcome;
}

} // namespace

// Each save whose outcome was lost with the connection looks its row up
// (db::SavedOrLookedUp).
VehicleOutcome SaveNewEntry(db::Connection &connection, const VehicleValues &entry,
                            const std::function<bool(const QString &)> &unify,
                            const std::function<void()> &beforeCommit)
{
    // The VRId of the new row is not known here, so 0 is passed and the row is found by its values
    // among the open entries.
    return db::SavedOrLookedUp([&] { return SaveNewEntryOnce(connection, entry, unify, beforeCommit); },
                               [&] { return RowHolds(connection, 0, EntryHeld(entry), IsOpen); }, VisitWord,
                               VehicleOutcome::Saved);
}

VehicleOutcome SaveEntryEdit(db::Connection &connection, qint64 vrId, const VehicleValues &entry)
{
    // The VRId is known, but the values are compared as well: the row exists whether or not the
    // edit was kept, and only the new values show that it was.
    return db::SavedOrLookedUp([&] { return SaveEntryEditOnce(connection, vrId, entry); },
                               [&] { return RowHolds(connection, vrId, EntryHeld(entry), IsOpen); }, VisitWord,
                               VehicleOutcome::Saved);
}

VehicleOutcome SaveExit(db::Connection &connection, qint64 vrId, const VehicleValues &exit,
                        const std::function<void()> &beforeCommit)
{
    return db::SavedOrLookedUp([&] { return SaveExitOnce(connection, vrId, exit, beforeCommit); },
                               [&] {
                                   // Without a VRId, the Null Date_In tells an exit saved on its
                                   // own from a completed entry with the same values. With a VRId
                                   // the values of that row are enough.
                                   return RowHolds(connection, vrId, ExitHeld(exit),
                                                   vrId == 0 ? QStringLiteral("Date_In IS NULL") : QString());
                               },
                               VisitWord, VehicleOutcome::Saved);
}

VehicleOutcome SaveExitEdit(db::Connection &connection, qint64 vrId, const VehicleValues &exit)
{
    // Finds the edit kept when row vrId holds the new exit values.
    return db::SavedOrLookedUp([&] { return SaveExitEditOnce(connection, vrId, exit); },
                               [&] { return RowHolds(connection, vrId, ExitHeld(exit)); }, VisitWord,
                               VehicleOutcome::Saved);
}

// For a deletion the lookup is turned round: the row being gone is the proof that it was kept.
// vrId must not be 0, as it is the only test in that lookup.
VehicleOutcome DeleteVisit(db::Connection &connection, qint64 vrId, bool finished, const QString &idNo, bool &remaining)
{
    bool lookedUp = false;
    const VehicleOutcome outcome = db::SavedOrLookedUp(
        [&] { return DeleteVisitOnce(connection, vrId, finished, idNo, remaining); },
        [&] {
            // Noted because the attempt that was cut off may have ended before it set remaining.
            lookedUp = true;
            return !RowHolds(connection, vrId, {});
        },
        VisitWord, VehicleOutcome::Saved);
    // Asked again after a lookup, so that the caller gets an answer read from the table as it now
    // stands.
    if (lookedUp)
        remaining = HasVehicleRow(connection, idNo);
    return outcome;
}

} // namespace desk::records
