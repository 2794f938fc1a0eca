#include "desk/records/id_rule.h"

namespace desk::records {

QString IdRule(const QString &column, const QString &id, db::Params &params)
{
    params.push_back(id);
    // A row whose column equals a 12-character id also has it as its first
    // 12 characters, so the prefix condition alone covers both branches.
    if (id.size() == CardIdLength)
        return QStringLiteral("{first12(%1)} = {first12(?)}").arg(column);
    return column + QStringLiteral(" = ?");
}

QString RetryValue(const QString &id) { return id.size() == LongIdLength ? id.left(CardIdLength) : QString(); }

QString SameFirst12(const QString &column, const QString &id, db::Params &params)
{
    params.push_back(id);
    return QStringLiteral("{first12(%1)} = {first12(?)}").arg(column);
}

} // namespace desk::records
