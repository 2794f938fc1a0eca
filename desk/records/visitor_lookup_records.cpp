/*
 * Looks up visitors and badges by building each query as a Statement, its SQL with its parameters,
 * and running it on the caller's connection. FindVisitor, IsBlackListed and LastFinishedVisit go
 * through WithRetry, which asks by the 12-character rule and then, if need be, by the exact first
 * 12 characters; BadgeOnSite and FindVisitorId ask once. LookupStatements uses the same builders,
 * so the plans it serves to check are those of the SQL the look-ups run.
 */
#include "desk/records/visitor_lookup_records.h"

#include "desk/base/text_column.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::records {

namespace {

// The first lookup of a number goes by the 12-character rule, its retry by
// the exact first 12 characters.
enum class Match { Rule, Exact };

// Adds the value to params as well as returning the text, so calls must follow the order of the
// placeholders in the statement.
QString Condition(const QString &column, const QString &id, Match match, db::Params &params)
{
    if (match == Match::Rule)
        return IdRule(column, id, params);
    params.push_back(id);
    return column + QStringLiteral(" = ?");
}

// Takes no Match, because the on-site check is never retried.
Statement OnSite(const QString &id)
{
    Statement s;
    s.sql = QStringLiteral("SELECT Badge FROM Registration WHERE ") + IdRule(QStringLiteral("Id"), id, s.params);
    return s;
}

// The row stored under the number itself first.
Statement Visitor(const QString &id, Match match)
{
    Statement s;
    // A 12-character number also matches its longer forms, and ordering by length puts the number
    // itself ahead of them. Among forms of equal length the lower text wins: ...1234 before
    // ...9999.
    s.sql = QStringLiteral("SELECT Id, Name, Company, contact FROM Master WHERE ") +
            Condition(QStringLiteral("Id"), id, match, s.params) + QStringLiteral(" ORDER BY length(Id), Id");
    return s;
}

Statement BlackList(const QString &id, Match match)
{
    Statement s;
    // Only the existence of a row matters, so no column is read and no order is given.
    s.sql = QStringLiteral("SELECT 1 FROM BlackListed WHERE PURGE = 'N' AND ") +
            Condition(QStringLiteral("Id"), id, match, s.params);
    return s;
}

Statement LastVisitOf(const QString &id, Match match)
{
    Statement s;
    // The time decides between two check-outs on the same day.
    s.sql = QStringLiteral("SELECT Purpose, Person, CarNo, Cat, Dept FROM RegistrationOut WHERE ") +
            Condition(QStringLiteral("ID"), id, match, s.params) +
            QStringLiteral(" ORDER BY DateOut DESC, TimeOut DESC LIMIT 1");
    return s;
}

// Neither worn by a visitor on site nor held by a vehicle inside.
const QString FreeBadgesSql = QStringLiteral(
    "SELECT badge_no FROM Badge WHERE NOT EXISTS "
    "(SELECT 1 FROM Registration WHERE Registration.Badge = Badge.badge_no) AND NOT EXISTS "
    "(SELECT 1 FROM VehicleRegistration WHERE VehicleRegistration.BadgeNo = Badge.badge_no "
    "AND VehicleRegistration.Date_Out IS NULL) ORDER BY badge_no");

// Runs the statement for the number and, when it finds nothing, again for the
// 16-character retry; calls found with the open result and whether the
// retry found it.
template <class Make, class Found>
auto WithRetry(db::Connection &connection, const QString &id, Make make, Found found)
    -> std::optional<decltype(found(std::declval<db::Recordset &>(), false))>
{
    // Empty when the number has no shorter form to try; the loop then stops after the first pass.
    const QString retry = RetryValue(id);
    for (const Match match : {Match::Rule, Match::Exact}) {
        if (match == Match::Exact && retry.isEmpty())
            break;
        // For 8001010155551234 the first pass asks for the whole number, the second for Id =
        // 800101015555.
        const Statement s = make(match == Match::Rule ? id : retry, match);
        db::Recordset rs;
        rs.Open(s.sql, s.params, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        // The recordset ends with this return, so found has to take out the values it needs.
        if (!rs.Eof())
            return found(rs, match == Match::Exact);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> BadgeOnSite(db::Connection &connection, const QString &idNumber)
{
    const Statement s = OnSite(idNumber);
    db::Recordset rs;
    rs.Open(s.sql, s.params, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return rs.Field(0).ToString();
}

std::optional<KnownVisitor> FindVisitor(db::Connection &connection, const QString &idNumber)
{
    return WithRetry(connection, idNumber, Visitor, [](db::Recordset &rs, bool retry) {
        // The positions follow the column list of the Visitor statement.
        return KnownVisitor{rs.Field(0).ToString(), rs.Field(1).ToString(), rs.Field(2).ToString(),
                            rs.Field(3).ToString(), retry};
    });
}

std::optional<QString> FindVisitorId(db::Connection &connection, const QString &idNumber)
{
    const Statement s = Visitor(idNumber, Match::Rule);
    // Takes the Id of the first row, so the statement's ORDER BY decides which of several stored
    // forms a check-in writes to.
    const core::Value id = connection.ExecuteScalar(s.sql, s.params);
    if (id.IsNull())
        return std::nullopt;
    return id.ToString();
}

Statement VisitorRowsQuery(const QString &idNumber, bool withPrefix)
{
    Statement s;
    // A number shorter than CardIdLength is matched exactly even when withPrefix is set. The comma
    // expression stores the value first and then yields its condition.
    const QString condition = withPrefix && idNumber.size() >= CardIdLength
                                  ? SameFirst12(QStringLiteral("Id"), idNumber, s.params)
                                  : (s.params.push_back(idNumber), QStringLiteral("Id = ?"));
    s.sql = QStringLiteral("SELECT * FROM Master WHERE ") + condition + QStringLiteral(" ORDER BY Id");
    return s;
}

void OpenVisitorRows(db::Recordset &rs, db::Connection &connection, const QString &idNumber, bool withPrefix)
{
    if (rs.IsOpen())
        rs.Close();
    const Statement s = VisitorRowsQuery(idNumber, withPrefix);
    // Opened with the default cursor and lock, unlike the forward-only, read-only look-ups above.
    rs.Open(s.sql, s.params, connection);
}

bool IsBlackListed(db::Connection &connection, const QString &idNumber)
{
    return WithRetry(connection, idNumber, BlackList, [](db::Recordset &, bool) { return true; }).has_value();
}

std::optional<LastVisit> LastFinishedVisit(db::Connection &connection, const QString &idNumber)
{
    return WithRetry(connection, idNumber, LastVisitOf, [](db::Recordset &rs, bool retry) {
        // The values are handed on unconverted, so a Null column can still be told from an empty
        // text.
        return LastVisit{rs.Field(0), rs.Field(1), rs.Field(2), rs.Field(3), rs.Field(4), retry};
    });
}

QStringList FreeBadges(db::Connection &connection) { return TextColumn(connection, FreeBadgesSql); }

QStringList AllBadges(db::Connection &connection)
{
    return TextColumn(connection, QStringLiteral("SELECT badge_no FROM Badge ORDER BY badge_no"));
}

QStringList WornBadges(db::Connection &connection)
{
    return TextColumn(connection, QStringLiteral("SELECT Badge FROM Registration ORDER BY Badge"));
}

std::vector<NamedStatement> LookupStatements(const QString &idNumber)
{
    std::vector<NamedStatement> all{
        {QStringLiteral("on site"), OnSite(idNumber)},
        {QStringLiteral("visitor"), Visitor(idNumber, Match::Rule)},
        {QStringLiteral("black list"), BlackList(idNumber, Match::Rule)},
        {QStringLiteral("last visit"), LastVisitOf(idNumber, Match::Rule)},
        {QStringLiteral("free badges"), {FreeBadgesSql, {}}},
    };
    // A number with a retry form yields eight statements, any other five; the on-site check and
    // the badge list have no second form.
    if (const QString retry = RetryValue(idNumber); !retry.isEmpty()) {
        all.push_back({QStringLiteral("visitor, retried"), Visitor(retry, Match::Exact)});
        all.push_back({QStringLiteral("black list, retried"), BlackList(retry, Match::Exact)});
        all.push_back({QStringLiteral("last visit, retried"), LastVisitOf(retry, Match::Exact)});
    }
    return all;
}

} // namespace desk::records
