#include "dialect.h"

#include "core/runtime_error.h"

#include <QRegularExpression>
#include <QSqlError>

namespace db {

namespace {

template <class... F> struct overload : F... { using F::operator()...; };
template <class... F> overload(F...) -> overload<F...>;

// SQLSTATE codes of PostgreSQL for a missing table or column.
constexpr QLatin1StringView pgUndefinedTable("42P01");
constexpr QLatin1StringView pgUndefinedColumn("42703");

} // namespace

QString Dialect::first12(const QString &operand) const
{
    if (engine_ == Engine::SQLite)
        return operand == u'?' ? QStringLiteral("substr(?, 1, 12)")
                               : QStringLiteral("substr(%1, 1, 12) COLLATE NOCASE").arg(operand);
    return QStringLiteral("lower(left(%1, 12))").arg(operand);
}

QString Dialect::rewrite(const QString &sql) const
{
    if (!sql.contains(u'{'))
        return sql;
    static const QRegularExpression placeholder(
        QStringLiteral(R"(\{first12\(\s*([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)?|\?)\s*\)\})"));
    QString out;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sql).mid(last, m.capturedStart() - last);
        out += first12(m.captured(1));
        last = m.capturedEnd();
    }
    out += QStringView(sql).mid(last);
    return out;
}

QString Dialect::sameAs(const QString &column, FieldType type) const
{
    if (engine_ == Engine::PostgreSQL)
        return column + QStringLiteral(" IS NOT DISTINCT FROM ?");
    if (type == FieldType::Date)
        return QStringLiteral("date(%1) IS ?").arg(column);
    if (type == FieldType::Time)
        return QStringLiteral("time(%1) IS ?").arg(column);
    return column + QStringLiteral(" IS ?");
}

QVariant Dialect::bindValue(const core::Value &value) const
{
    return std::visit(overload{
        [](std::monostate) { return QVariant(); },
        [](bool b) { return QVariant(qint64(b ? 1 : 0)); },
        [](const QDate &d) { return QVariant(d.toString(Qt::ISODate)); },
        [](const QTime &t) { return QVariant(t.toString(QStringLiteral("HH:mm:ss"))); },
        [](const auto &x) { return QVariant::fromValue(x); },
    }, value.storage());
}

long Dialect::errorNumber(const QSqlError &error) const
{
    bool missing = false;
    if (engine_ == Engine::SQLite) {
        const QString text = error.databaseText();
        missing = text.contains(QLatin1StringView("no such table"), Qt::CaseInsensitive)
            || text.contains(QLatin1StringView("no such column"), Qt::CaseInsensitive);
    } else {
        const QString code = error.nativeErrorCode();
        missing = code == pgUndefinedTable || code == pgUndefinedColumn;
    }
    return missing ? core::errors::ErrorsOccurred : core::errors::Unspecified;
}

QString Dialect::driverName() const
{
    return engine_ == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

} // namespace db
