/*
 * Builds the parameterised SQL that writes one edited recordset row back to its table.
 * SingleTableOf finds the table a SELECT reads, PlanWriteBack turns that name and the primary key
 * into a plan or a refusal, and the statement builders turn the plan and a row into SQL with
 * question marks. Parameters are pushed in the order their marks appear, the only link between the
 * two. The builders do not check the refusal, so callers must do so first.
 */
#include "platform/db/writeback.h"

#include "platform/db/dialect.h"

#include <QRegularExpression>

namespace db {

namespace {

int count(const QString &sql, const QRegularExpression &re)
{
    int n = 0;
    for (auto it = re.globalMatch(sql); it.hasNext(); it.next())
        ++n;
    return n;
}

// Adds "col = ?" for the key and the null-safe original-value match of the
// columns chosen by `pick`.
template <class Pick>
void MatchRow(const WriteBack &plan, const Dialect &dialect, const RowChange &row, Pick pick, Statement &out)
{
    QStringList terms;
    for (int k : plan.keys) {
        terms << row.names[size_t(k)] + QStringLiteral(" = ?");
        out.params.push_back(row.original[k]);
    }
    for (size_t i = 0; i < row.names.size(); ++i) {
        // Key columns were matched above; naming them again would add a second term and parameter
        // for the same value.
        if (!pick(i) || std::find(plan.keys.begin(), plan.keys.end(), int(i)) != plan.keys.end())
            continue;
        // A plain = is not true for NULL in SQL, so a column read as null needs the dialect's
        // null-safe comparison. Each term takes one parameter.
        terms << dialect.SameAs(row.names[i], row.types[i]);
        out.params.push_back(row.original[i]);
    }
    out.sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

} // namespace

QString SingleTableOf(const QString &sql)
{
    static const QRegularExpression from(QStringLiteral(R"(\bFROM\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blocked(QStringLiteral(R"(\b(JOIN|GROUP|DISTINCT|UNION)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*SELECT\s.+?\sFROM\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:(?:WHERE|ORDER|LIMIT)\b.*)?;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // A second FROM, as in WHERE Id IN (SELECT Id FROM Registration), makes the count 2 and gives
    // an empty name.
    if (count(sql, from) != 1 || blocked.match(sql).hasMatch())
        return {};
    // After the captured name only WHERE, ORDER, LIMIT, a semicolon or the end may follow, so a
    // comma list or an alias does not match.
    const QRegularExpressionMatch m = shape.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

WriteBack PlanWriteBack(const QString &table, const std::vector<QString> &names, const QStringList &primaryKey)
{
    WriteBack plan;
    plan.table = table;
    if (table.isEmpty()) {
        plan.refusal = QStringLiteral("The recordset does not read a single table and cannot be updated.");
        return plan;
    }
    // Each key column becomes its index among the fields: with Id, Name, RowId the key rowid gives
    // 2. A refusal can leave keys partly filled.
    for (const QString &key : primaryKey) {
        const auto it = std::find_if(names.begin(), names.end(),
                                     [&](const QString &n) { return n.compare(key, Qt::CaseInsensitive) == 0; });
        if (it == names.end()) {
            plan.refusal = QStringLiteral("Insufficient key column information for updating or refreshing.");
            return plan;
        }
        plan.keys.push_back(int(it - names.begin()));
    }
    return plan;
}

Statement UpdateStatement(const WriteBack &plan, const Dialect &dialect, const RowChange &row)
{
    Statement out;
    QStringList sets;
    for (size_t i = 0; i < row.names.size(); ++i) {
        if (!row.changed[i])
            continue;
        sets << row.names[i] + QStringLiteral(" = ?");
        out.params.push_back(row.values[i]);
    }
    // The SET parameters are already in place, so WHERE has to be appended after this text.
    out.sql = QStringLiteral("UPDATE %1 SET %2").arg(plan.table, sets.join(QStringLiteral(", ")));
    // Without a key the whole row identifies itself.
    const bool wholeRow = plan.keys.empty();
    MatchRow(
        plan, dialect, row, [&](size_t i) { return wholeRow || row.changed[i]; }, out);
    return out;
}

Statement DeleteStatement(const WriteBack &plan, const Dialect &dialect, const RowChange &row)
{
    Statement out;
    out.sql = QStringLiteral("DELETE FROM %1").arg(plan.table);
    MatchRow(
        plan, dialect, row, [](size_t) { return true; }, out);
    return out;
}

Statement InsertStatement(const WriteBack &plan, const RowChange &row)
{
    Statement out;
    QStringList columns, marks;
    for (size_t i = 0; i < row.names.size(); ++i) {
        if (!row.changed[i])
            continue;
        columns << row.names[i];
        marks << QStringLiteral("?");
        out.params.push_back(row.values[i]);
    }
    // An INSERT without columns needs its own form, as an empty column list is not valid SQL.
    out.sql =
        columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(plan.table)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(plan.table, columns.join(u','), marks.join(u','));
    out.sql += QStringLiteral(" RETURNING *");
    return out;
}

} // namespace db
