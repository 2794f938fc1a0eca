/*
 * Keeps the goods declared by visitors: the queries for lists and reports, the saves of edited
 * lines, and the recording of goods taken out. A save copies the recordset into DeclaredLine
 * values, finds the visitor's pending declaration inside a transaction, and treats each line by
 * its declaration id as one of this visit or of an earlier declaration. The write functions hand
 * db::SavedOrLookedUp one closure that writes and one that checks what is stored. Where those two
 * share a pending id, the write sets it and the lookup compares against it, so it must outlive
 * both.
 */
#include "desk/records/declaration_records.h"

#include "desk/base/own_transaction.h"
#include "desk/base/row_list.h"
#include "desk/base/text_column.h"
#include "desk/records/stored_row.h"

#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"

namespace desk::records {

namespace {

// A line is still out while it is not taken out.
const MasterAndLines Declarations{QStringLiteral("ItemDeclaration_Master"),
                                  QStringLiteral("ItemDeclaration_Details"),
                                  QStringLiteral("IDId"),
                                  QStringLiteral("DateIn"),
                                  QStringLiteral("TimeIn"),
                                  QStringLiteral("ItemDateOut IS NULL")};

// The declarations that have a line not taken out.
const QString HasLineNotTakenOut = HasLineStillOut(Declarations);

// min() gives a row even when no declaration matches, and that row holds Null, which Id turns into
// no value. With 12 and 15 both pending it gives 12, so a save and its lookup settle on the same
// one.
const QString PendingOfVisitor = QStringLiteral(
    "SELECT min(IDId) FROM ItemDeclaration_Master WHERE IDNo = ? AND FlagOut = 0");

// A line of the handed-back record, its values as the window left them.
struct DeclaredLine {
    qint64 declarationId; // 0 for a line added in the window
    // Needed to find a line of an earlier declaration again; lines of the visit being saved get
    // new numbers instead.
    core::Value lineNo;
    core::Value model;
    core::Value description;
    core::Value qty;
    core::Value remarks;
};

// The record's lines as its filter lets them through, from the first row,
// read without moving the caller's position.
std::vector<DeclaredLine> ReadLines(const db::Recordset &lines)
{
    std::vector<DeclaredLine> read;
    // An empty result has a meaning of its own: SaveDeclaration deletes the pending declaration on
    // it, while SaveCheckInDeclaration leaves the tables alone.
    if (lines.RecordCount() == 0)
        return read;
    // Columns are found by name once, before the loop, so their order in the record does not
    // matter.
    auto column = [&](const char *name) { return lines.FieldIndex(QLatin1String(name)); };
    const int id = column("IDId"), lineNo = column("LineNo"), model = column("Model"),
              description = column("Description"), qty = column("Qty"), remarks = column("Remarks");
    for (qint64 row = 0; row < lines.RecordCount(); ++row) {
        // A Null id counts as 0, so such a line is handled as one added in the window.
        const core::Value declaration = lines.ValueAt(row, id);
        read.push_back({declaration.IsNull() ? 0 : qint64(declaration.ToDouble()), lines.ValueAt(row, lineNo),
                        lines.ValueAt(row, model), lines.ValueAt(row, description), lines.ValueAt(row, qty),
                        lines.ValueAt(row, remarks)});
    }
    return read;
}

// FlagOut is not among the columns written, so the new master counts as pending through the value
// the table itself gives that column. FindPendingDeclaration relies on this when it looks for
// FlagOut = 0.
qint64 InsertMaster(db::Connection &connection, const VisitHeader &visit)
{
    return connection.InsertReturningKey(
        QStringLiteral("INSERT INTO ItemDeclaration_Master (IDNo, Name, Company, KeyedByIn, DateIn, TimeIn) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        {visit.idNumber, visit.name, visit.company, visit.keyedBy, visit.dateIn, visit.timeIn}, QStringLiteral("IDId"));
}

// The number stored is the lineNo argument, not line.lineNo, which may still hold the number from
// before the save.
void InsertLine(db::Connection &connection, qint64 declarationId, int lineNo, const DeclaredLine &line)
{
    connection.Execute(QStringLiteral("INSERT INTO ItemDeclaration_Details "
                                      "(IDId, LineNo, Description, Model, Qty, Remarks) VALUES (?, ?, ?, ?, ?, ?)"),
                       {declarationId, lineNo, line.description, line.model, line.qty, line.remarks});
}

// A line of an earlier declaration, changed where it is stored; a line
// removed meanwhile stops the save.
void UpdateEarlierLine(db::Connection &connection, const DeclaredLine &line)
{
    // IDId and LineNo serve as the key here and stay unchanged, so the line keeps its place in its
    // own declaration.
    ExecuteOnOneRow(connection,
                    QStringLiteral("UPDATE ItemDeclaration_Details SET Description = ?, Model = ?, Qty = ?, "
                                   "Remarks = ? WHERE IDId = ? AND LineNo = ?"),
                    {line.description, line.model, line.qty, line.remarks, line.declarationId, line.lineNo});
}

// Runs as a plain Execute, since a declaration may have several lines or none, and finding none is
// no error.
void DeleteLines(db::Connection &connection, qint64 declarationId)
{
    connection.Execute(QStringLiteral("DELETE FROM ItemDeclaration_Details WHERE IDId = ?"), {declarationId});
}

std::optional<qint64> Id(const core::Value &value)
{
    if (value.IsNull())
        return std::nullopt;
    return value.ToLong();
}

} // namespace

void OpenDeclarationsInRange(db::Recordset &declarations, db::Recordset &lines, db::Connection &connection,
                             const QDate &first, const QDate &last, bool notTakenOut)
{
    OpenInRange(declarations, lines, connection, Declarations, notTakenOut, first, last);
}

// Both conditions are needed. FlagOut = 1 keeps out pending declarations, whose lines are also not
// taken out yet; the other keeps out closed ones with nothing left. A closed declaration with one
// of its three lines still in is listed, and drops out once that line is stamped.
QString DeclarationsWithItemsLeftBehind()
{
    return QStringLiteral("SELECT IDId, IDNo, Name, Company, DateIn, TimeIn FROM ItemDeclaration_Master "
                          "WHERE FlagOut = 1 AND %1 ORDER BY IDId")
        .arg(HasLineNotTakenOut);
}

void OpenDeclarationsWithItemsLeftBehind(db::Recordset &declarations, db::Connection &connection)
{
    declarations.Open(DeclarationsWithItemsLeftBehind(), {}, connection, db::CursorType::ForwardOnly,
                      db::LockType::ReadOnly);
}

void OpenWordsOfDeclarationsWithItemsLeftBehind(db::Recordset &words, db::Connection &connection, const QString &column)
{
    // Building on the list's own statement keeps the words to values found in the rows the list
    // shows.
    OpenDistinctOfRows(words, connection, column, DeclarationsWithItemsLeftBehind());
}

void OpenLinesOfDeclaration(db::Recordset &lines, db::Connection &connection, qint64 declarationId)
{
    // ItemDateOut is not tested, so lines already taken out are returned too.
    lines.Open(QStringLiteral("SELECT * FROM ItemDeclaration_Details WHERE IDId = ? ORDER BY LineNo"), {declarationId},
               connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
}

void OpenVisitorLinesNotTakenOut(db::Recordset &lines, db::Connection &connection, const QString &idNumber)
{
    // LineNo sorts first, so the lines of several declarations interleave: declarations 3 and 7
    // with two lines each come as 3/1, 7/1, 3/2, 7/2. IDId settles the order between equal line
    // numbers.
    lines.Open(QStringLiteral("SELECT d.* FROM ItemDeclaration_Details d "
                              "JOIN ItemDeclaration_Master m ON m.IDId = d.IDId "
                              "WHERE m.IDNo = ? AND d.ItemDateOut IS NULL ORDER BY d.LineNo, d.IDId"),
               {idNumber}, connection, db::CursorType::Keyset, db::LockType::ReadOnly);
}

std::optional<qint64> FindPendingDeclaration(db::Connection &connection, const QString &idNumber)
{
    return Id(connection.ExecuteScalar(PendingOfVisitor, {idNumber}));
}

bool HasItemsNotTakenOut(db::Connection &connection, const QString &idNumber)
{
    // The query selects the constant 1, so a Null scalar can only mean that no declaration
    // matched.
    return !connection
                .ExecuteScalar(QStringLiteral("SELECT 1 FROM ItemDeclaration_Master WHERE IDNo = ? AND ") +
                                   HasLineNotTakenOut,
                               {idNumber})
                .IsNull();
}

std::optional<qint64> FindPendingDeclarationOnSite(db::Connection &connection, const QString &idNumber)
{
    // Without a Registration row the join leaves nothing for min() to read, and the Null becomes
    // no value even if a declaration is pending.
    return Id(connection.ExecuteScalar(QStringLiteral("SELECT min(m.IDId) FROM ItemDeclaration_Master m "
                                                      "JOIN Registration r ON r.Id = m.IDNo "
                                                      "WHERE m.IDNo = ? AND m.FlagOut = 0"),
                                       {idNumber}));
}

namespace {

// The lines of one save: those added in the window or of the pending
// declaration go, in record order and numbered from 1, under the pending
// declaration (its own lines deleted first) or, without one, under a new
// master; lines of earlier declarations are changed where they are stored.
void WriteVisitLines(db::Connection &connection, const VisitHeader &visit, const std::vector<DeclaredLine> &read,
                     const std::optional<qint64> &pending)
{
    // Stays empty until the first line of this visit turns up. If none does, no master is inserted
    // and the pending declaration's lines are not deleted.
    std::optional<qint64> visitDeclaration;
    int lineNo = 0;
    for (const DeclaredLine &line : read) {
        // An empty pending equals no id, so without a pending declaration only lines with id 0
        // belong to the visit. With pending 12, lines with ids 0 and 12 are the visit's, and one
        // with id 9 is updated in declaration 9.
        const bool ofThisVisit = line.declarationId == 0 || line.declarationId == pending;
        if (!ofThisVisit) {
            UpdateEarlierLine(connection, line);
            continue;
        }
        // Entered once per save. The old lines must go before the first insert: they share the
        // IDId and may hold the same numbers from 1, and a later delete would take the new lines
        // with them.
        if (!visitDeclaration) {
            if (pending)
                DeleteLines(connection, *pending);
            visitDeclaration = pending ? *pending : InsertMaster(connection, visit);
        }
        // The counter moves only for lines of this visit, so earlier ones leave no gap: visit,
        // earlier, visit gives numbers 1 and 2.
        InsertLine(connection, *visitDeclaration, ++lineNo, line);
    }
}

} // namespace

namespace {

// The word the message of a lost outcome names the record by.
const QString DeclarationWord = QStringLiteral("item declaration");

const QString Details = QStringLiteral("ItemDeclaration_Details");

// lineNo is passed apart from the line because a line of the visit is stored under its new number,
// while line.lineNo keeps the one from the window.
bool LineHolds(db::Connection &connection, qint64 declarationId, const core::Value &lineNo, const DeclaredLine &line)
{
    using db::FieldType;
    return RowHolds(connection, Details,
                    {{QStringLiteral("IDId"), FieldType::Long, declarationId},
                     {QStringLiteral("LineNo"), FieldType::Long, lineNo},
                     {QStringLiteral("Description"), FieldType::Text, line.description},
                     {QStringLiteral("Model"), FieldType::Text, line.model},
                     {QStringLiteral("Qty"), FieldType::Long, line.qty},
                     {QStringLiteral("Remarks"), FieldType::Text, line.remarks}});
}

// Whether the lines of one save are stored as WriteVisitLines wrote them,
// pending being the declaration the save found: the visit's lines, and
// they only, under the visitor's pending declaration, and the earlier ones
// changed where they are.
bool VisitLinesStored(db::Connection &connection, const QString &idNumber, const std::vector<DeclaredLine> &read,
                      const std::optional<qint64> &pending)
{
    // Points into read and keeps its order, which the numbering check below depends on.
    std::vector<const DeclaredLine *> ofVisit;
    for (const DeclaredLine &line : read) {
        if (line.declarationId == 0 || line.declarationId == pending)
            ofVisit.push_back(&line);
        else if (!LineHolds(connection, line.declarationId, line.lineNo, line))
            return false;
    }
    // Either there was no line at all, or only lines of earlier declarations, which the loop has
    // already checked.
    if (ofVisit.empty())
        return true;
    // The id of a newly inserted master is not passed on by the save, so it is found again as the
    // visitor's pending declaration. If the save had already found one, the id must be the same:
    // 12 then and 15 now means the lines are not where they were written.
    const std::optional<qint64> visitDeclaration = FindPendingDeclaration(connection, idNumber);
    if (!visitDeclaration || (pending && *visitDeclaration != *pending))
        return false;
    // Checking the saved lines alone would miss leftovers. If three lines were cut to two and the
    // first two are unchanged, both would be found even though the save was not kept; the count of
    // 3 against 2 shows it.
    const core::Value count = connection.ExecuteScalar(
        QStringLiteral("SELECT count(*) FROM ItemDeclaration_Details WHERE IDId = ?"), {*visitDeclaration});
    if (count.ToLong() != qint64(ofVisit.size()))
        return false;
    // Index 0 is line number 1, matching the numbers WriteVisitLines gives out.
    for (size_t i = 0; i < ofVisit.size(); ++i)
        if (!LineHolds(connection, *visitDeclaration, qint64(i + 1), *ofVisit[i]))
            return false;
    return true;
}

} // namespace

// Each save whose outcome was lost with the connection looks what it wrote
// up (db::SavedOrLookedUp).
void SaveDeclaration(db::Connection &connection, const VisitHeader &visit, const db::Recordset &lines)
{
    // Read once, ahead of the write, so that the save and its lookup work from the same values.
    const std::vector<DeclaredLine> read = ReadLines(lines);
    // Declared outside both closures: save fills it in, and stored needs to know which declaration
    // was found, even after the connection was lost.
    std::optional<qint64> pending;
    const auto save = [&] {
        OwnTransaction transaction(connection);
        pending = FindPendingDeclaration(connection, visit.idNumber);
        // With no lines left the declaration itself goes. WriteVisitLines then has nothing to loop
        // over, so no new master takes its place.
        if (read.empty() && pending) {
            DeleteLines(connection, *pending);
            connection.Execute(QStringLiteral("DELETE FROM ItemDeclaration_Master WHERE IDId = ?"), {*pending});
        }
        WriteVisitLines(connection, visit, read, pending);
        transaction.Commit();
        return true;
    };
    const auto stored = [&] {
        // Without a pending declaration there was nothing to delete, so the save counts as done.
        // Otherwise the id found before must no longer come up: if 12 was deleted and 15 is
        // pending too, the lookup finds 15, which differs from 12, and the delete is taken as
        // kept.
        if (read.empty())
            return !pending || FindPendingDeclaration(connection, visit.idNumber) != pending;
        return VisitLinesStored(connection, visit.idNumber, read, pending);
    };
    db::SavedOrLookedUp(save, stored, DeclarationWord, true);
}

void SaveCheckInDeclaration(db::Connection &connection, const VisitHeader &visit, const db::Recordset &lines)
{
    const std::vector<DeclaredLine> read = ReadLines(lines);
    std::optional<qint64> pending;
    const auto save = [&] {
        OwnTransaction transaction(connection);
        // A declaration still pending at check-in is one whose out window was
        // cancelled when the visitor left: the window listed its lines as this
        // visit's, so they go on in it rather than beside a second pending one
        // that no check-out would close.
        pending = FindPendingDeclaration(connection, visit.idNumber);
        // Unlike SaveDeclaration, this has no branch for an empty record, so a pending declaration
        // survives a check-in without lines.
        WriteVisitLines(connection, visit, read, pending);
        transaction.Commit();
        return true;
    };
    db::SavedOrLookedUp(
        save, [&] { return VisitLinesStored(connection, visit.idNumber, read, pending); }, DeclarationWord, true);
}

void DeletePendingDeclaration(db::Connection &connection, const QString &idNumber)
{
    std::optional<qint64> pending;
    const auto remove = [&] {
        OwnTransaction transaction(connection);
        pending = FindPendingDeclaration(connection, idNumber);
        if (pending) {
            connection.Execute(QStringLiteral("DELETE FROM ItemDeclaration_Master WHERE IDId = ?"), {*pending});
            DeleteLines(connection, *pending);
        }
        transaction.Commit();
        return true;
    };
    // Looking for the master is enough, since its lines are deleted in the same transaction. The
    // search goes by the id that was found, so another pending declaration of the visitor is not
    // mistaken for it.
    const auto gone = [&] {
        return !pending ||
               connection
                   .ExecuteScalar(QStringLiteral("SELECT 1 FROM ItemDeclaration_Master WHERE IDId = ?"), {*pending})
                   .IsNull();
    };
    db::SavedOrLookedUp(remove, gone, DeclarationWord, true);
}

QStringList LeftBehindIdNumbers(db::Connection &connection)
{
    return TrimmedTextColumn(connection,
                             QStringLiteral("SELECT DISTINCT IDNo FROM ItemDeclaration_Master WHERE FlagOut = 1 AND ") +
                                 HasLineNotTakenOut + QStringLiteral(" ORDER BY IDNo"));
}

std::vector<DeclarationHeader> FindDeclarationsToTakeOut(db::Connection &connection, const DeclarationChoice &choice)
{
    // The test for a line not taken out applies to every choice, so even a declaration named by
    // its id gives an empty list once all its lines are out.
    QString sql = QStringLiteral("SELECT IDId, IDNo, Name, Company, DateIn FROM ItemDeclaration_Master WHERE ") +
                  HasLineNotTakenOut;
    if (choice.leftBehindOnly)
        sql += QStringLiteral(" AND FlagOut = 1");
    db::Params params;
    using Key = DeclarationChoice::Key;
    if (choice.key == Key::IdNumber && choice.declarationId > 0) {
        sql += QStringLiteral(" AND IDId = ?");
        params = {choice.declarationId};
    } else {
        // Also reached for Key::IdNumber when declarationId is 0, which then lists the visitor's
        // declarations without narrowing further. Company and DateIn narrow within that visitor,
        // and their values are appended in the order of the question marks.
        sql += QStringLiteral(" AND IDNo = ?");
        params = {choice.idNumber};
        if (choice.key == Key::Company) {
            sql += QStringLiteral(" AND Company = ?");
            params.push_back(choice.company);
        } else if (choice.key == Key::DateIn) {
            sql += QStringLiteral(" AND DateIn = ?");
            params.push_back(choice.dateIn);
        }
    }
    // Fields are read by position, so the column list at the top and the numbers here must change
    // together.
    return RowList(connection, sql + QStringLiteral(" ORDER BY IDId"), params, [](const db::Recordset &rs) {
        return DeclarationHeader{rs.Field(0).ToLong(), core::Trim(rs.Field(1).ToString()),
                                 core::Trim(rs.Field(2).ToString()), core::Trim(rs.Field(3).ToString()),
                                 rs.Field(4).ToDate()};
    });
}

std::vector<LineToTakeOut> LinesToTakeOut(db::Connection &connection, const std::vector<qint64> &declarationIds)
{
    std::vector<LineToTakeOut> lines;
    // One query per id keeps the caller's order: ids 7 and 3 give the lines of 7 first. An id with
    // no line left to take out adds nothing, and a repeated id adds its lines again.
    for (qint64 id : declarationIds) {
        const std::vector<LineToTakeOut> ofDeclaration = RowList(
            connection,
            QStringLiteral("SELECT d.IDId, d.LineNo, d.Model, d.Description, d.Qty, d.Remarks, m.DateIn "
                           "FROM ItemDeclaration_Details d JOIN ItemDeclaration_Master m ON m.IDId = d.IDId "
                           "WHERE d.IDId = ? AND d.ItemDateOut IS NULL ORDER BY d.LineNo"),
            {id}, [](const db::Recordset &rs) {
                // Positions follow the SELECT list above; field 6 is the master's DateIn, the same
                // for each line of a declaration.
                return LineToTakeOut{rs.Field(0).ToLong(),
                                     int(rs.Field(1).ToLong()),
                                     core::Trim(rs.Field(2).ToString()),
                                     core::Trim(rs.Field(3).ToString()),
                                     int(rs.Field(4).ToLong()),
                                     core::Trim(rs.Field(5).ToString()),
                                     rs.Field(6).ToDate()};
            });
        lines.insert(lines.end(), ofDeclaration.begin(), ofDeclaration.end());
    }
    return lines;
}

void RecordTakingOut(db::Connection &connection, const std::optional<CheckOut> &checkOut,
                     const std::vector<LineStamp> &lines)
{
    const auto save = [&] {
        OwnTransaction transaction(connection);
        if (checkOut) {
            // The two updates share this beginning and one parameter list. The last parameter is
            // the declaration id in both: compared directly in the first, and used in the second
            // to find the visitor's IDNo.
            const QString close = QStringLiteral(
                "UPDATE ItemDeclaration_Master SET DateOut = ?, KeyedByOut = ?, TimeOut = ?, FlagOut = 1 WHERE ");
            const db::Params stamp{checkOut->day, checkOut->keyedBy, checkOut->time, checkOut->declarationId};
            // Goes first, and must hit one row or the transaction stops. As it sets FlagOut to 1,
            // the FlagOut = 0 test of the next update passes this declaration over. With 12 and 15
            // pending and 15 checked out, this closes 15 and the next closes 12 with the same day,
            // time and user.
            ExecuteOnOneRow(connection, close + QStringLiteral("IDId = ?"), stamp);
            // Any other declaration of the visitor still pending is of a visit
            // that ended without its out window: the visitor leaves now, and what
            // it holds becomes left behind, as the listed lines did.
            connection.Execute(close + QStringLiteral("FlagOut = 0 AND IDNo = "
                                                      "(SELECT IDNo FROM ItemDeclaration_Master WHERE IDId = ?)"),
                               stamp);
        }
        // Runs with or without a check-out; without one, the masters and their FlagOut are left as
        // they are.
        StampLines(connection,
                   QStringLiteral("UPDATE ItemDeclaration_Details SET ItemDateOut = ?, ItemTimeOut = ? "
                                  "WHERE IDId = ? AND LineNo = ?"),
                   lines);
        transaction.Commit();
        return true;
    };
    const auto stored = [&] {
        using db::FieldType;
        // The visitor's other declarations are not looked up: they were closed in the same
        // transaction, so the state of this one tells whether it was kept. Without a check-out the
        // stamped lines alone decide.
        if (checkOut && !RowHolds(connection, QStringLiteral("ItemDeclaration_Master"),
                                  {{QStringLiteral("IDId"), FieldType::Long, checkOut->declarationId},
                                   {QStringLiteral("FlagOut"), FieldType::YesNo, true},
                                   {QStringLiteral("DateOut"), FieldType::Date, checkOut->day},
                                   {QStringLiteral("TimeOut"), FieldType::Time, checkOut->time},
                                   {QStringLiteral("KeyedByOut"), FieldType::Text, checkOut->keyedBy}}))
            return false;
        return LinesStamped(connection, Details, QStringLiteral("IDId"), QStringLiteral("ItemDateOut"),
                            QStringLiteral("ItemTimeOut"), lines);
    };
    db::SavedOrLookedUp(save, stored, DeclarationWord, true);
}

} // namespace desk::records
