/*
 * Turns a search key into SQL over the visits on site. SearchList makes the entries to offer, and
 * FindOnSite takes an entry or a typed text back to one Id. Both use the same entry expression
 * from ColumnsOf, so an offered entry matches when it is passed back unchanged. IdNumber searches
 * need Registration alone and skip the join to Master.
 */
#include "desk/records/visitor_search_records.h"

#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::records {

namespace {

// Column of Master and the list entry made of it.
struct KeyColumns {
    const char *column;
    const char *entry;
};

// Any key other than Name gets the company columns, so callers must deal with IdNumber before they
// come here.
KeyColumns ColumnsOf(SearchKey key)
{
    if (key == SearchKey::Name)
        return {"m.Name", "m.Name || '(' || m.Id || ')'"};
    return {"m.Company", "m.Company || '(' || m.Id || ')'"};
}

// The inner join drops visitors known in Master without a visit. The leading space matters, as
// this is appended straight after a select list.
const QString OnSiteVisitors = QStringLiteral(" FROM Registration r INNER JOIN Master m ON m.Id = r.Id");

Statement IdSearch(const QString &value)
{
    return {QStringLiteral("SELECT Id FROM Registration WHERE Id = ?"), {value}};
}

} // namespace

std::optional<SearchKey> SearchKeyOf(const QString &letter)
{
    // Whole text and exact case are compared, so "n" or "Name" gives nullopt.
    if (letter == u'N')
        return SearchKey::Name;
    if (letter == u'I')
        return SearchKey::IdNumber;
    if (letter == u'C')
        return SearchKey::Company;
    return std::nullopt;
}

QStringList SearchList(db::Connection &connection, SearchKey key)
{
    QString sql;
    if (key == SearchKey::IdNumber) {
        sql = QStringLiteral("SELECT Id FROM Registration ORDER BY Id");
    } else {
        const KeyColumns c = ColumnsOf(key);
        sql = QStringLiteral("SELECT %1").arg(QLatin1String(c.entry)) + OnSiteVisitors +
              QStringLiteral(" ORDER BY %1").arg(QLatin1String(c.column));
    }
    db::Recordset rs;
    rs.Open(sql, {}, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    QStringList entries;
    for (long row = 0; row < rs.RecordCount(); ++row)
        entries << rs.ValueAt(row, 0).ToString();
    return entries;
}

std::optional<QString> FindOnSite(db::Connection &connection, SearchKey key, const QString &value)
{
    if (key == SearchKey::IdNumber) {
        // The first hit wins, so a visit under the full number goes before one under its shortened
        // form.
        for (const Statement &s : IdSearchStatements(value)) {
            const core::Value id = connection.ExecuteScalar(s.sql, s.params);
            if (!id.IsNull())
                return id.ToString();
        }
        return std::nullopt;
    }
    const KeyColumns c = ColumnsOf(key);
    // "Zed Tan(800101015555)" is compared with the entry expression, "Zed Tan" with the plain
    // column.
    const bool entry = value.endsWith(u')');
    const QString sql = QStringLiteral("SELECT r.Id") + OnSiteVisitors +
                        QStringLiteral(" WHERE %1 = ? ORDER BY %2")
                            .arg(QLatin1String(entry ? c.entry : c.column), QLatin1String(c.column));
    const core::Value id = connection.ExecuteScalar(sql, {value});
    if (id.IsNull())
        return std::nullopt;
    return id.ToString();
}

std::vector<Statement> IdSearchStatements(const QString &value)
{
    const QString trimmed = core::Trim(value);
    std::vector<Statement> statements{IdSearch(trimmed)};
    // A number of twelve characters or fewer gets one statement, as cutting it would only repeat
    // the first. Trimming comes before, so leading blanks do not use up the twelve.
    if (trimmed.size() > CardIdLength)
        statements.push_back(IdSearch(trimmed.left(CardIdLength)));
    return statements;
}

} // namespace desk::records
