#include "desk/records/id_number_records.h"

#include "desk/records/visitor_records.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"

#include <algorithm>

namespace desk::records {

namespace {

// Identity columns in the order they are unified, and the order in which
// each one's candidates are taken: the greatest distinct value puts a longer
// form first; the oldest row comes first in the two gate tables.
struct IdColumn {
    const char *table;
    const char *column;
    const char *firstCandidate; // ORDER BY clause
    bool distinct;
};

constexpr IdColumn IdColumns[] = {
    {"Master", "Id", "Id DESC", true},
    {"RegistrationOut", "ID", "ID DESC", true},
    {"BlackListed", "Id", "Id DESC", true},
    {"ItemDeclaration_Master", "IDNo", "IDId ASC", false},
    {"VehicleRegistration", "IDNo", "VRId ASC", false},
};

QString FirstCandidate(db::Connection &connection, const IdColumn &c, const QString &idNumber)
{
    const QString sql = QStringLiteral("SELECT %1%2 FROM %3 WHERE {first12(%2)} = {first12(?)} ORDER BY %4")
                            .arg(c.distinct ? "DISTINCT " : "", c.column, c.table, c.firstCandidate);
    return core::Trim(connection.ExecuteScalar(sql, {idNumber}).ToString());
}

bool IsBlackList(const IdColumn &c) { return QLatin1String(c.table) == QLatin1String("BlackListed"); }

// The condition of the rows of the column the rewrite moves: the old form.
// One black-list entry in force per number: where the number has one
// already, the longer form's entry in force keeps its number (the
// 12-character rule still finds it) and only its released rows move.
// Its parameters (MovedParams): the old form, then, in BlackListed, the new.
QString Moved(const IdColumn &c)
{
    if (IsBlackList(c))
        return QStringLiteral("Id = ? AND NOT (PURGE = 'N' AND EXISTS (SELECT 1 FROM BlackListed b WHERE b.Id = ? "
                              "AND b.PURGE = 'N' AND b.RowId <> BlackListed.RowId))");
    return QStringLiteral("%1 = ?").arg(c.column);
}

db::Params MovedParams(const IdColumn &c, const QString &oldNumber, const QString &idNumber)
{
    if (IsBlackList(c))
        return {oldNumber, idNumber};
    return {oldNumber};
}

void Rewrite(db::Connection &connection, const IdColumn &c, const QString &oldNumber, const QString &idNumber)
{
    // Master is keyed by Id: where the 12-character row exists already, the
    // rewrite would duplicate it. Each row holds what was typed for that
    // form, so both stay and the key's refusal is raised before the engine
    // sees the statement (a refused statement would spoil a caller's
    // transaction).
    if (QLatin1String(c.table) == QLatin1String("Master") && HasVisitor(connection, idNumber, oldNumber))
        throw IdNumberOnRecord(QStringLiteral("Identification number ") + idNumber +
                               QStringLiteral(" is on record already; ") + oldNumber +
                               QStringLiteral(" was not changed."));
    db::Params params{idNumber};
    for (const core::Value &v : MovedParams(c, oldNumber, idNumber))
        params.push_back(v);
    connection.Execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ").arg(c.table, c.column) + Moved(c), params);
}

} // namespace

IdNumberOnRecord::IdNumberOnRecord(const QString &text) : RuntimeError(db::errors::DuplicateKey, text) {}

void RewriteIdNumberRows(db::Connection &connection, const QString &idNumber, QString &oldNumber)
{
    std::vector<IdNumberRewrite> done;
    RewriteIdNumberRows(connection, idNumber, oldNumber, done);
}

void RewriteIdNumberRows(db::Connection &connection, const QString &idNumber, QString &oldNumber,
                         std::vector<IdNumberRewrite> &done)
{
    oldNumber.clear();
    for (const IdColumn &c : IdColumns) {
        const QString candidate = FirstCandidate(connection, c, idNumber);
        if (candidate.isEmpty() || candidate == idNumber)
            continue;
        oldNumber = candidate;
        Rewrite(connection, c, oldNumber, idNumber);
        done.push_back({int(&c - IdColumns), oldNumber, idNumber});
    }
}

bool IdNumberRewritesStored(db::Connection &connection, const std::vector<IdNumberRewrite> &done)
{
    return std::all_of(done.begin(), done.end(), [&](const IdNumberRewrite &r) {
        const IdColumn &c = IdColumns[r.column];
        return connection
            .ExecuteScalar(QStringLiteral("SELECT 1 FROM %1 WHERE ").arg(c.table) + Moved(c),
                           MovedParams(c, r.from, r.to))
            .IsNull();
    });
}

} // namespace desk::records
