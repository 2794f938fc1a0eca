/*
 * Reads and writes the property releases, master rows and their lines, for searching, reporting,
 * editing and recording returns. The lists and lookups of open releases share one condition,
 * IsOpen, put into their SQL. A save rewrites the lines from the list inside one transaction,
 * carrying recorded returns over; when the answer to the commit is lost, the tables are compared
 * with what was to be saved before the call counts as done, and recording returns works the same
 * way. MasterColumns, MasterParams and MasterValues depend on one column order and have to change
 * together.
 */
#include "desk/records/release_records.h"

#include "desk/base/own_transaction.h"
#include "desk/base/row_list.h"
#include "desk/base/text_column.h"
#include "desk/records/stored_row.h"

#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"

#include <algorithm>
#include <map>

namespace desk::records {

namespace {

// A line is still out while it is returnable and not returned.
const MasterAndLines Releases{QStringLiteral("PropertyRelease_Master"),
                              QStringLiteral("PropertyRelease_Details"),
                              QStringLiteral("PRId"),
                              QStringLiteral("DateOut"),
                              QStringLiteral("TimeOut"),
                              QStringLiteral("PRReturnable = 1 AND PRReturnDate IS NULL")};

// The releases that are open: a returnable line is still out.
const QString IsOpen = HasLineStillOut(Releases);

// Shared by OpenReturnableLinesOfRelease and ReturnableLines. PRReturnDate is not tested, so lines
// already returned are in it too.
const QString ReturnableLinesOfRelease = QStringLiteral(
    "SELECT * FROM PropertyRelease_Details WHERE PRId = ? AND PRReturnable = 1 ORDER BY LineNo");

// The order is that of MasterParams, whose values are bound by position, and MasterValues splits
// the text at comma and blank. A new column also needs a question mark in the insert and a place
// in the update of SaveReleaseOnce.
const QString MasterColumns = QStringLiteral(
    "BearerIDNo, BearerName, BearerCompany, EmpNo, EmpName, EmpDept, KeyedBy, DateOut, TimeOut");

// The master's columns from a row that holds them under their own names.
ReleaseMaster MasterOf(const db::Recordset &rs)
{
    auto text = [&](const char *column) { return core::Trim(rs.Field(QLatin1String(column)).ToString()); };
    // These fill ReleaseMaster by position, so they follow the order of its members. The first
    // seven are all texts: two of them swapped would still compile.
    return {text("BearerIDNo"),
            text("BearerName"),
            text("BearerCompany"),
            text("EmpNo"),
            text("EmpName"),
            text("EmpDept"),
            text("KeyedBy"),
            rs.Field(QStringLiteral("DateOut")).ToDate(),
            rs.Field(QStringLiteral("TimeOut")).ToTime()};
}

db::Params MasterParams(const ReleaseMaster &m)
{
    // Nine values in the order of MasterColumns; the update appends the PRId as a tenth for its
    // WHERE.
    return {m.bearerIdNo, m.bearerName, m.bearerCompany, m.empNo,  m.empName,
            m.empDept,    m.keyedBy,    m.dateOut,       m.timeOut};
}

// Null becomes an invalid date, which stands for no expected return or for a line not yet
// returned.
QDate DayOrInvalid(const core::Value &value) { return value.IsNull() ? QDate() : value.ToDate(); }

QString DistinctOfOpen(const char *column)
{
    // Both places of %1 take the column, so a list is ordered by the very values it shows, and a
    // release with several lines out adds its value once.
    return QStringLiteral("SELECT DISTINCT %1 FROM PropertyRelease_Master WHERE %2 ORDER BY %1")
        .arg(QLatin1String(column), IsOpen);
}

// A default Return, with both parts invalid, means that nothing was returned and is stored as
// Null.
struct Return {
    QDate day;
    QTime time;
};

// The returns recorded on the release's returnable lines, by LineNo.
std::map<int, Return> RecordedReturns(db::Connection &connection, qint64 releaseId)
{
    db::Recordset rs;
    // Lines without a return stay out of the map, so a LineNo not found there has nothing to carry
    // over.
    rs.Open(QStringLiteral("SELECT LineNo, PRReturnDate, PRReturnTime FROM PropertyRelease_Details "
                           "WHERE PRId = ? AND PRReturnable = 1 AND PRReturnDate IS NOT NULL"),
            {releaseId}, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    std::map<int, Return> returns;
    // A return that has a day but no time is kept that way, with an invalid time.
    for (; !rs.Eof(); rs.MoveNext())
        returns[int(rs.Field(0).ToLong())] = {rs.Field(1).ToDate(),
                                              rs.Field(2).IsNull() ? QTime() : rs.Field(2).ToTime()};
    return returns;
}

} // namespace

void OpenReleasesInRange(db::Recordset &releases, db::Recordset &lines, db::Connection &connection, const QDate &first,
                         const QDate &last, bool notReturned)
{
    // Releases names the tables, the key, the date and time columns and the condition of a line
    // still out; notReturned decides whether that condition applies.
    OpenInRange(releases, lines, connection, Releases, notReturned, first, last);
}

QString ReleasesToReturn()
{
    return QStringLiteral("SELECT PRId, BearerIDNo, BearerName, BearerCompany, EmpNo, EmpName, EmpDept, DateOut "
                          "FROM PropertyRelease_Master WHERE %1 ORDER BY PRId")
        .arg(IsOpen);
}

void OpenReleasesToReturn(db::Recordset &releases, db::Connection &connection)
{
    releases.Open(ReleasesToReturn(), {}, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
}

void OpenWordsOfReleasesToReturn(db::Recordset &words, db::Connection &connection, const QString &column)
{
    // The words are taken from the same statement that lists the releases, so both rest on the
    // same condition for open.
    OpenDistinctOfRows(words, connection, column, ReleasesToReturn());
}

void OpenReturnableLinesOfRelease(db::Recordset &lines, db::Connection &connection, qint64 releaseId)
{
    lines.Open(ReturnableLinesOfRelease, {releaseId}, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
}

std::optional<qint64> FindReleaseOfTheDay(db::Connection &connection, const QString &key, bool byRequester,
                                          const QDate &today)
{
    // The two statements differ in the column the key is matched with: the requester's EmpNo or
    // the bearer's BearerIDNo.
    const QString sql =
        byRequester
            ? QStringLiteral("SELECT min(PRId) FROM PropertyRelease_Master WHERE EmpNo = ? AND DateOut = ?")
            : QStringLiteral("SELECT min(PRId) FROM PropertyRelease_Master WHERE BearerIDNo = ? AND DateOut = ?");
    const core::Value id = connection.ExecuteScalar(sql, {key, today});
    // min over no rows still gives one row, holding Null, so Null here means that there is no
    // release of that key on that day.
    if (id.IsNull())
        return std::nullopt;
    return id.ToLong();
}

std::optional<StoredRelease> LoadRelease(db::Connection &connection, qint64 releaseId)
{
    db::Recordset rs;
    // The detail columns are named one by one because PRId is in both tables: this way it comes
    // once, and the fields can be read by name. The inner join gives no row for a release without
    // lines, which therefore looks the same as one that is not there.
    rs.Open(QStringLiteral("SELECT m.*, d.LineNo, d.Model, d.Description, d.Qty, d.Remarks, d.ExpectedReturnDate "
                           "FROM PropertyRelease_Master m JOIN PropertyRelease_Details d ON d.PRId = m.PRId "
                           "WHERE m.PRId = ? ORDER BY d.LineNo"),
            {releaseId}, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    // The join repeats the master on each line's row, so it is taken from the first, before the
    // loop moves the forward-only cursor on.
    StoredRelease release{MasterOf(rs), {}};
    for (; !rs.Eof(); rs.MoveNext())
        release.lines.push_back(
            {int(rs.Field(QStringLiteral("LineNo")).ToLong()), core::Trim(rs.Field(QStringLiteral("Model")).ToString()),
             core::Trim(rs.Field(QStringLiteral("Description")).ToString()),
             int(rs.Field(QStringLiteral("Qty")).ToLong()), core::Trim(rs.Field(QStringLiteral("Remarks")).ToString()),
             DayOrInvalid(rs.Field(QStringLiteral("ExpectedReturnDate")))});
    return release;
}

namespace {

// The word the message of a lost outcome names the record by.
const QString ReleaseWord = QStringLiteral("property release");

std::vector<ColumnValue> MasterValues(const ReleaseMaster &m)
{
    using db::FieldType;
    // Name i belongs to value i, which holds as long as MasterColumns and MasterParams list the
    // same columns in the same order.
    const QStringList columns = MasterColumns.split(QStringLiteral(", "));
    const db::Params values = MasterParams(m);
    std::vector<ColumnValue> held;
    // The date and the time are given their own types so that they are compared as such; the other
    // seven columns are texts.
    for (qsizetype i = 0; i < columns.size(); ++i)
        held.push_back({columns[i],
                        columns[i] == QLatin1String("DateOut")   ? FieldType::Date
                        : columns[i] == QLatin1String("TimeOut") ? FieldType::Time
                                                                 : FieldType::Text,
                        values[size_t(i)]});
    return held;
}

qint64 SaveReleaseOnce(db::Connection &connection, qint64 releaseId, const ReleaseMaster &master,
                       const std::vector<ReleaseLine> &lines)
{
    // Covers the master, the deletes and the line inserts together: an exception before a Commit
    // leaves none of them committed, so a release never stays behind with half its lines.
    OwnTransaction transaction(connection);
    std::map<int, Return> returns;
    if (releaseId == 0) {
        // The master goes in first because its lines need the new PRId. The parameter is a copy:
        // SaveRelease still holds 0 afterwards, which is why it has to search for the key when the
        // commit's answer is lost.
        releaseId = connection.InsertReturningKey(
            QStringLiteral("INSERT INTO PropertyRelease_Master (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(MasterColumns),
            MasterParams(master), QStringLiteral("PRId"));
    } else {
        db::Params params = MasterParams(master);
        params.push_back(releaseId);
        // The update comes before the lines are touched: when another desk has deleted the release
        // no row matches, and the error ends the save instead of lines being inserted for a
        // missing master.
        ExecuteOnOneRow(connection,
                        QStringLiteral("UPDATE PropertyRelease_Master SET BearerIDNo = ?, BearerName = ?, "
                                       "BearerCompany = ?, EmpNo = ?, EmpName = ?, EmpDept = ?, KeyedBy = ?, "
                                       "DateOut = ?, TimeOut = ? WHERE PRId = ?"),
                        params);
        // Has to run before the delete below, which removes the returns together with their rows.
        returns = RecordedReturns(connection, releaseId);
        connection.Execute(QStringLiteral("DELETE FROM PropertyRelease_Details WHERE PRId = ?"), {releaseId});
        // An empty list means that the release is given up: the master follows its lines, and 0
        // tells the caller that there is no PRId any more.
        if (lines.empty()) {
            connection.Execute(QStringLiteral("DELETE FROM PropertyRelease_Master WHERE PRId = ?"), {releaseId});
            transaction.Commit();
            return 0;
        }
    }
    int lineNo = 0;
    for (const ReleaseLine &line : lines) {
        // The expected return date alone decides whether a line is returnable; PRReturnable is
        // derived from it and not passed in.
        const bool returnable = line.expectedReturn.isValid();
        Return kept;
        if (auto it = returns.find(line.storedLineNo); returnable && line.storedLineNo > 0 && it != returns.end())
            kept = it->second;
        // Invalid dates and times go in as Null, so a line with nothing kept counts as still out
        // when it is returnable.
        connection.Execute(QStringLiteral("INSERT INTO PropertyRelease_Details (PRId, LineNo, Description, Model, "
                                          "Qty, Remarks, ExpectedReturnDate, PRReturnable, PRReturnDate, "
                                          "PRReturnTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {releaseId, ++lineNo, line.description, line.model, line.qty, line.remarks,
                            line.expectedReturn, returnable, kept.day, kept.time});
    }
    transaction.Commit();
    return releaseId;
}

// Whether release releaseId holds the master's values and exactly the lines.
bool ReleaseHolds(db::Connection &connection, qint64 releaseId, const ReleaseMaster &master,
                  const std::vector<ReleaseLine> &lines)
{
    using db::FieldType;
    std::vector<ColumnValue> held = MasterValues(master);
    // With the PRId among the values, the check is tied to this release and not met by another one
    // with an equal master.
    held.push_back({QStringLiteral("PRId"), FieldType::Long, releaseId});
    if (!RowHolds(connection, QStringLiteral("PropertyRelease_Master"), held))
        return false;
    // The comparison below looks up the lines of the list and would not notice extra ones: with
    // three rows stored and two in the list, both could match. The count rules that out.
    const core::Value count = connection.ExecuteScalar(
        QStringLiteral("SELECT count(*) FROM PropertyRelease_Details WHERE PRId = ?"), {releaseId});
    if (count.ToLong() != qint64(lines.size()))
        return false;
    int lineNo = 0;
    // Numbers the lines as SaveReleaseOnce did, so a line counts as held only at its place in the
    // list. The first line that differs ends the check.
    return std::all_of(lines.begin(), lines.end(), [&](const ReleaseLine &line) {
        return RowHolds(connection, QStringLiteral("PropertyRelease_Details"),
                        {{QStringLiteral("PRId"), FieldType::Long, releaseId},
                         {QStringLiteral("LineNo"), FieldType::Long, ++lineNo},
                         {QStringLiteral("Description"), FieldType::Text, line.description},
                         {QStringLiteral("Model"), FieldType::Text, line.model},
                         {QStringLiteral("Qty"), FieldType::Long, line.qty},
                         {QStringLiteral("Remarks"), FieldType::Text, line.remarks},
                         {QStringLiteral("ExpectedReturnDate"), FieldType::Date, line.expectedReturn}});
    });
}

} // namespace

// A save whose outcome was lost looks what it wrote up; a new release is
// found again by its master's values, the latest such.
qint64 SaveRelease(db::Connection &connection, qint64 releaseId, const ReleaseMaster &master,
                   const std::vector<ReleaseLine> &lines)
{
    // A new release without lines is not written, and no transaction is begun for it.
    if (releaseId == 0 && lines.empty())
        return 0;
    // The answer to give when the save turns out to have been kept; stored changes it to the key
    // found or to 0 for a deleted release.
    qint64 kept = releaseId;
    const auto stored = [&] {
        // The key given by the insert was lost with the error, so the highest PRId whose row has
        // these master values is taken. An older release may have an equal master, hence the
        // further check that it holds exactly these lines.
        if (releaseId == 0) {
            const core::Value found = HighestKeyHolding(connection, QStringLiteral("PropertyRelease_Master"),
                                                        QStringLiteral("PRId"), MasterValues(master));
            kept = found.IsNull() ? 0 : found.ToLong();
            return kept > 0 && ReleaseHolds(connection, kept, master, lines);
        }
        // Saving an empty list deletes the release, so here success means that the master is no
        // longer found.
        if (lines.empty()) {
            kept = 0;
            return connection
                .ExecuteScalar(QStringLiteral("SELECT 1 FROM PropertyRelease_Master WHERE PRId = ?"), {releaseId})
                .IsNull();
        }
        return ReleaseHolds(connection, releaseId, master, lines);
    };
    try {
        return SaveReleaseOnce(connection, releaseId, master, lines);
    } catch (const core::RuntimeError &error) {
        // An error other than a lost outcome has to leave here as an exception, as does a save
        // that stored does not find. The return below is reached once the save is known to be in
        // the tables.
        db::LookUpLostOutcome(error, stored, ReleaseWord);
        return kept;
    }
}

QStringList OpenReleaseBearerIds(db::Connection &connection)
{
    // Offers the bearers that FindOpenRelease can find by Key::BearerIdNo, as both use IsOpen.
    return TrimmedTextColumn(connection, DistinctOfOpen("BearerIDNo"));
}

QStringList OpenReleaseEmployeeNumbers(db::Connection &connection)
{
    return TrimmedTextColumn(connection, DistinctOfOpen("EmpNo"));
}

std::vector<QDate> OpenReleaseDates(db::Connection &connection)
{
    // Read as dates and not as text, so that a chosen day can go back into OpenReleaseChoice as it
    // is.
    return RowList(connection, DistinctOfOpen("DateOut"), {},
                   [](const db::Recordset &rs) { return rs.Field(0).ToDate(); });
}

std::optional<OpenRelease> FindOpenRelease(db::Connection &connection, const OpenReleaseChoice &choice)
{
    using Key = OpenReleaseChoice::Key;
    QString condition;
    core::Value value;
    // Each case sets the condition and its value together, from the one member of the choice that
    // belongs to the key. The column name is fixed text here; what the user chose is bound as a
    // parameter.
    switch (choice.key) {
    case Key::DateOut: condition = QStringLiteral("DateOut = ?"), value = choice.day; break;
    case Key::EmpNo: condition = QStringLiteral("EmpNo = ?"), value = choice.text; break;
    case Key::BearerIdNo: condition = QStringLiteral("BearerIDNo = ?"), value = choice.text; break;
    case Key::ReleaseId: condition = QStringLiteral("PRId = ?"), value = choice.id; break;
    }
    db::Recordset rs;
    // PRId comes first and is read by position, the master's columns by name. Ordered by PRId, the
    // first row is the lowest release, and no further row is read.
    rs.Open(QStringLiteral("SELECT PRId, %1 FROM PropertyRelease_Master WHERE %2 AND %3 ORDER BY PRId")
                .arg(MasterColumns, condition, IsOpen),
            {value}, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return OpenRelease{rs.Field(0).ToLong(), MasterOf(rs)};
}

std::vector<ReturnableLine> ReturnableLines(db::Connection &connection, qint64 releaseId)
{
    // The release's id is not read back from the row but copied into each line, so that a line can
    // be stamped later without its release at hand.
    return RowList(connection, ReturnableLinesOfRelease, {releaseId}, [&](const db::Recordset &rs) {
        const core::Value returnTime = rs.Field(QStringLiteral("PRReturnTime"));
        return ReturnableLine{releaseId,
                              int(rs.Field(QStringLiteral("LineNo")).ToLong()),
                              core::Trim(rs.Field(QStringLiteral("Model")).ToString()),
                              core::Trim(rs.Field(QStringLiteral("Description")).ToString()),
                              int(rs.Field(QStringLiteral("Qty")).ToLong()),
                              DayOrInvalid(rs.Field(QStringLiteral("ExpectedReturnDate"))),
                              DayOrInvalid(rs.Field(QStringLiteral("PRReturnDate"))),
                              returnTime.IsNull() ? QTime() : returnTime.ToTime(),
                              core::Trim(rs.Field(QStringLiteral("Remarks")).ToString())};
    });
}

void RecordReturns(db::Connection &connection, const std::vector<LineStamp> &lines)
{
    // A function of its own so that it can be run as a whole, with its own transaction, and its
    // result looked up afterwards if the commit's answer is lost.
    const auto save = [&] {
        OwnTransaction transaction(connection);
        // A stamp without a day clears a return recorded before. The test of PRReturnable keeps a
        // stamp off a line that a rewrite has since made not returnable: its number still exists,
        // but no row matches.
        StampLines(connection,
                   QStringLiteral("UPDATE PropertyRelease_Details SET PRReturnDate = ?, PRReturnTime = ? "
                                  "WHERE PRId = ? AND LineNo = ? AND PRReturnable = 1"),
                   lines);
        transaction.Commit();
        return true;
    };
    db::SavedOrLookedUp(
        save,
        [&] {
            // Compares the stored day and time of the listed lines with their stamps, the blank
            // ones included.
            return LinesStamped(connection, QStringLiteral("PropertyRelease_Details"), QStringLiteral("PRId"),
                                QStringLiteral("PRReturnDate"), QStringLiteral("PRReturnTime"), lines);
        },
        ReleaseWord, true);
}

} // namespace desk::records
