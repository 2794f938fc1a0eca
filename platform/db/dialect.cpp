/*
 * Holds what the engines share: choosing the dialect object, expanding placeholders, converting
 * values for binding, and defaults that an engine's class may override. Rewrite relies on the
 * engine's own First12 for the expression it inserts. The default locks and watches are null,
 * meaning there is nothing to hold or bound, so callers must accept a null pointer.
 */
#include "platform/db/dialect.h"

#include "platform/core/overload.h"
#include "platform/core/socket_watch.h"
#include "platform/db/connection.h"
#include "platform/db/database_lock.h"
#include "platform/db/dialects.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>

namespace db {

const Dialect &Dialect::Of(Engine engine) { return engine == Engine::SQLite ? sqliteDialect() : postgresDialect(); }

QString Dialect::Rewrite(const QString &sql) const
{
    if (!sql.contains(u'{'))
        return sql;
    static const QRegularExpression placeholder(
        QStringLiteral(R"(\{first12\(\s*([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)?|\?)\s*\)\})"));
    QString out;
    qsizetype last = 0;
    // Copies the text between matches unchanged: "{first12(Id)} = {first12(?)}" gives
    // First12("Id"), " = ", then First12("?"). Braces that do not fit the pattern stay in the
    // statement as written.
    for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sql).mid(last, m.capturedStart() - last);
        out += First12(m.captured(1));
        last = m.capturedEnd();
    }
    out += QStringView(sql).mid(last);
    return out;
}

QVariant Dialect::BindValue(const core::Value &value) const
{
    // The generic lambda takes only the types without an exact overload above it; without the bool
    // one, Yes/No would be bound as a bool instead of 0 or 1.
    return std::visit(core::Overload{
                          [](std::monostate) { return QVariant(); },
                          [](bool b) { return QVariant(qint64(b ? 1 : 0)); },
                          [](const QDate &d) { return QVariant(d.toString(Qt::ISODate)); },
                          [](const QTime &t) { return QVariant(t.toString(QStringLiteral("HH:mm:ss"))); },
                          [](const auto &x) { return QVariant::fromValue(x); },
                      },
                      value.storage());
}

std::unique_ptr<DatabaseLock> Dialect::HoldWhileOpen(const DataLink &) const { return nullptr; }

QString Dialect::ErrorText(const QSqlError &error, const WaitBounds &) const
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

bool Dialect::SessionEnded(const QSqlDatabase &) const { return false; }

RowsMoved Dialect::MoveRows(Connection &connection, const RowMove &move, const Params &params) const
{
    // The copies must run before the DELETE, which removes their source rows. The DELETE ignores
    // copy.rows, so a row that meets condition goes even if no copy took it, and one taken by two
    // copies counts twice in copied.
    RowsMoved done;
    for (const RowMove::Copy &copy : move.copies)
        done.copied += connection.Execute(copy.insert + QStringLiteral("%1 WHERE %2").arg(move.source, move.condition) +
                                              (copy.rows.isEmpty() ? QString() : QStringLiteral(" AND ") + copy.rows),
                                          params);
    done.deleted = connection.Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(move.source, move.condition),
                                      params);
    return done;
}

std::unique_ptr<core::SocketWatch> Dialect::WatchAnswer(const QSqlDatabase &, std::chrono::seconds) const
{
    return nullptr;
}

std::unique_ptr<core::SocketWatch> Dialect::WatchOpen(const DataLink &, std::chrono::seconds) const { return nullptr; }

} // namespace db
