#include "migrate/migration.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

#include <QString>
#include <QStringList>
#include <algorithm>

namespace migrate {

namespace {

// Master rows a statement covers: few enough to show progress, many enough
// that the statements' own cost stays small.
constexpr qint64 ChunkSize = 2000;

// Fills the empty columns of one visit table from the master rows whose
// identity numbers lie between the two parameters. A visit takes the master
// row of its own identity number exactly, case included: the columns compare
// without regard to case (that equality finds the rows by the index), and a
// concatenation has no column's collation on either engine, so the second
// equality tells "...ab" from "...AB".
QString Fill(const QString &table)
{
    const auto empty = [](const char *column) {
        return QStringLiteral("COALESCE(%1, '') = ''").arg(QLatin1String(column));
    };
    return QStringLiteral("UPDATE %1 SET "
                          "KeyedOutBy = CASE WHEN %2 THEN KeyedBy ELSE KeyedOutBy END, "
                          "CompanyName = CASE WHEN %3 THEN COALESCE(m.Company, '') ELSE CompanyName END, "
                          "ContactNo = CASE WHEN %4 THEN COALESCE(m.contact, '') ELSE ContactNo END "
                          "FROM Master m WHERE m.Id = %1.Id AND m.Id || '' = %1.Id || '' AND m.Id BETWEEN ? AND ? "
                          "AND (%2 OR %3 OR %4)")
        .arg(table, empty("KeyedOutBy"), empty("CompanyName"), empty("ContactNo"));
}

} // namespace

qint64 Migrate(db::Connection &connection, const Progress &progress)
{
    const auto report = [&](qint64 done, qint64 total) {
        if (progress)
            progress(done, total);
    };
    db::Transaction transaction(connection, db::TransactionLock::Immediate);
    db::Recordset ids;
    ids.Open(QStringLiteral("SELECT Id FROM Master ORDER BY Id"), {}, connection, db::CursorType::Static,
             db::LockType::ReadOnly);
    const qint64 total = ids.RecordCount();
    report(0, total);
    const QStringList statements{Fill(QStringLiteral("RegistrationOut")), Fill(QStringLiteral("ARCHREG"))};
    for (qint64 first = 0; first < total; first += ChunkSize) {
        const qint64 last = std::min(first + ChunkSize, total) - 1;
        const db::Params range{ids.ValueAt(first, 0), ids.ValueAt(last, 0)};
        for (const QString &statement : statements)
            connection.Execute(statement, range);
        report(last + 1, total);
    }
    ids.Close();
    transaction.Commit();
    return total;
}

} // namespace migrate
