#include "desk/records/safety_training_records.h"

#include "desk/records/visitor_records.h"

#include "desk/base/row_list.h"
#include "desk/base/text_column.h"

#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/fieldtype.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/transaction.h"

#include <limits>

namespace desk::records {

namespace {

// A Master row that has at least one training line.
const QString HasLines = QStringLiteral("EXISTS (SELECT 1 FROM SafetyTraining s WHERE s.STIdenNo = m.Id)");

// The trained visitors are read from the training side: the lines' key
// orders them and a visitor's Master row is one probe, so a site with few
// trained visitors among a million is not walked visitor by visitor. Each
// visitor stands once, on the lowest of its lines.
const QString TrainedVisitors = QStringLiteral("SafetyTraining s JOIN Master m ON m.Id = s.STIdenNo");
const QString LowestLine = QStringLiteral(
    "s.STLineNo = (SELECT MIN(f.STLineNo) FROM SafetyTraining f WHERE f.STIdenNo = s.STIdenNo)");

// The condition that names a visitor's highest line, so that no other line
// is ever changed or deleted.
const QString HighestLine = QStringLiteral(
    "STIdenNo = ? AND STLineNo = ? AND STLineNo = (SELECT MAX(STLineNo) FROM SafetyTraining WHERE STIdenNo = ?)");

template <class Rows>
TrainingVisitor VisitorOf(const Rows &rs)
{
    return {core::Trim(rs.Field(QStringLiteral("Name")).ToString()),
            core::Trim(rs.Field(QStringLiteral("Company")).ToString()),
            core::Trim(rs.Field(QStringLiteral("contact")).ToString())};
}

void WriteHeader(db::Connection &connection, const TrainingEntry &entry)
{
    const TrainingVisitor &v = entry.visitor;
    WriteVisitor(connection, {entry.id, v.name, v.company, v.contact});
}

// The highest line plus one, 1 for a visitor without lines; none when the
// highest is already the last 16-bit number (32767).
std::optional<int> NextLineNo(db::Connection &connection, const QString &id)
{
    const core::Value highest = connection.ExecuteScalar(
        QStringLiteral("SELECT MAX(STLineNo) FROM SafetyTraining WHERE STIdenNo = ?"), {id});
    if (highest.IsNull())
        return 1;
    if (highest.ToLong() >= std::numeric_limits<qint16>::max())
        return std::nullopt;
    return int(highest.ToLong()) + 1;
}

} // namespace

QStringList TrainedVisitorIds(db::Connection &connection, int count)
{
    return TrimmedTextColumn(connection,
                             QStringLiteral("SELECT s.STIdenNo FROM ") + TrainedVisitors + QStringLiteral(" WHERE ") +
                                 LowestLine + QStringLiteral(" ORDER BY s.STIdenNo LIMIT ?"),
                             {count});
}

std::optional<TrainingVisitor> FindTrainingVisitor(db::Connection &connection, const QString &id, bool withLines)
{
    if (!withLines) {
        const std::optional<Visitor> stored = StoredVisitor(connection, id);
        if (!stored)
            return std::nullopt;
        return TrainingVisitor{core::Trim(stored->name), core::Trim(stored->company), core::Trim(stored->contact)};
    }
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT m.Name, m.Company, m.contact FROM Master m WHERE m.Id = ? AND ") + HasLines, {id},
            connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return VisitorOf(rs);
}

std::vector<TrainingLine> TrainingLines(db::Connection &connection, const QString &id)
{
    return RowList(connection,
                   QStringLiteral("SELECT STLineNo, STDate, STExpiryDate, STRemarks FROM SafetyTraining "
                                  "WHERE STIdenNo = ? ORDER BY STLineNo"),
                   {id}, [](const db::Recordset &rs) {
                       return TrainingLine{int(rs.Field(0).ToLong()), rs.Field(1).ToDate(), rs.Field(2).ToDate(),
                                           core::Trim(rs.Field(3).ToString())};
                   });
}

namespace {

// The word the message of a lost outcome names the record by.
const QString LineWord = QStringLiteral("training line");

TrainingSave SaveNewLineOnce(db::Connection &connection, const TrainingEntry &entry, std::optional<int> &line)
{
    db::Transaction transaction(connection);
    WriteHeader(connection, entry);
    line = NextLineNo(connection, entry.id);
    if (!line)
        return TrainingSave::NoLineNumberLeft;
    connection.Execute(QStringLiteral("INSERT INTO SafetyTraining (STIdenNo, STLineNo, STDate, STExpiryDate, "
                                      "STRemarks) VALUES (?, ?, ?, ?, ?)"),
                       {entry.id, *line, entry.date, entry.expiry, entry.remarks});
    transaction.Commit();
    return TrainingSave::Saved;
}

TrainingSave UpdateLineOnce(db::Connection &connection, const TrainingEntry &entry, int lineNo)
{
    db::Transaction transaction(connection);
    WriteHeader(connection, entry);
    const long updated = connection.Execute(
        QStringLiteral("UPDATE SafetyTraining SET STExpiryDate = ?, STDate = ?, STRemarks = ? WHERE ") + HighestLine,
        {entry.expiry, entry.date, entry.remarks, entry.id, lineNo, entry.id});
    if (updated == 0)
        return TrainingSave::LineNotFound;
    transaction.Commit();
    return TrainingSave::Saved;
}

TrainingSave DeleteLineOnce(db::Connection &connection, const QString &id, int lineNo)
{
    db::Transaction transaction(connection);
    const long deleted = connection.Execute(QStringLiteral("DELETE FROM SafetyTraining WHERE ") + HighestLine,
                                            {id, lineNo, id});
    if (deleted == 0)
        return TrainingSave::LineNotFound;
    transaction.Commit();
    return TrainingSave::Saved;
}

// Whether line lineNo of the visitor is stored, holding the entry's values
// when one is given.
bool LineStored(db::Connection &connection, const QString &id, int lineNo, const TrainingEntry *entry = nullptr)
{
    QString sql = QStringLiteral("SELECT 1 FROM SafetyTraining WHERE STIdenNo = ? AND STLineNo = ?");
    db::Params params{id, lineNo};
    if (entry) {
        const db::Dialect &d = connection.dialect();
        sql += QStringLiteral(" AND ") + d.SameAs(QStringLiteral("STDate"), db::FieldType::Date) +
               QStringLiteral(" AND ") + d.SameAs(QStringLiteral("STExpiryDate"), db::FieldType::Date) +
               QStringLiteral(" AND ") + d.SameAs(QStringLiteral("STRemarks"), db::FieldType::Text);
        params.insert(params.end(), {entry->date, entry->expiry, entry->remarks});
    }
    return !connection.ExecuteScalar(sql, params).IsNull();
}

} // namespace

// Each save whose outcome was lost with the connection looks its line up
// (db::SavedOrLookedUp).
TrainingSave SaveNewLine(db::Connection &connection, const TrainingEntry &entry)
{
    std::optional<int> line;
    return db::SavedOrLookedUp([&] { return SaveNewLineOnce(connection, entry, line); },
                               [&] { return line && LineStored(connection, entry.id, *line, &entry); }, LineWord,
                               TrainingSave::Saved);
}

TrainingSave UpdateLine(db::Connection &connection, const TrainingEntry &entry, int lineNo)
{
    return db::SavedOrLookedUp([&] { return UpdateLineOnce(connection, entry, lineNo); },
                               [&] { return LineStored(connection, entry.id, lineNo, &entry); }, LineWord,
                               TrainingSave::Saved);
}

TrainingSave DeleteLine(db::Connection &connection, const QString &id, int lineNo)
{
    return db::SavedOrLookedUp([&] { return DeleteLineOnce(connection, id, lineNo); },
                               [&] { return !LineStored(connection, id, lineNo); }, LineWord, TrainingSave::Saved);
}

bool TrainingNavigation::Open(db::Connection &connection)
{
    Close();
    // The key is the lines' column, which the lines' key serves; the visitor's
    // number is Master's, as stored there.
    rows_.Open(connection, TrainedVisitors,
               {QStringLiteral("s.STIdenNo"), QStringLiteral("m.Id"), QStringLiteral("m.Name"),
                QStringLiteral("m.Company"), QStringLiteral("m.contact")},
               QStringLiteral("STIdenNo"), LowestLine);
    rows_.MoveFirst();
    return !rows_.Eof();
}

void TrainingNavigation::Close()
{
    if (rows_.IsOpen())
        rows_.Close();
}

QString TrainingNavigation::CurrentId() const { return core::Trim(rows_.Field(QStringLiteral("Id")).ToString()); }

TrainingVisitor TrainingNavigation::CurrentVisitor() const { return VisitorOf(rows_); }

std::optional<QDate> GetSafetyTrainingExpiry(db::Connection &connection, const QString &idNumber)
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT STExpiryDate FROM SafetyTraining WHERE STIdenNo = ? ORDER BY STLineNo DESC LIMIT 1"),
            {idNumber}, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    const core::Value expiry = rs.Field(0);
    return expiry.IsNull() ? QDate() : expiry.ToDate();
}

} // namespace desk::records
