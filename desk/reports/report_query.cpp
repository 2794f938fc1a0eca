#include "option_window_spec.h"

namespace desk::reports {

Query ReportQuery(const OptionWindowSpec &spec, const KeyEntry *key, const Choices &choices, const QString &category)
{
    QStringList where = spec.conditions;
    db::Params params = spec.params;
    if (!spec.dayColumn.isEmpty()) {
        where << spec.dayColumn + QStringLiteral(" BETWEEN ? AND ?");
        params.insert(params.end(), {choices.dayFrom, choices.dayTo});
    }
    if (!spec.categoryColumn.isEmpty() && !category.isEmpty()) {
        where << spec.categoryColumn + QStringLiteral(" = ?");
        params.push_back(category);
    }
    if (choices.range && key) {
        // Bounds of the column's type: days for the date key, texts otherwise.
        where << key->rangeColumn + QStringLiteral(" BETWEEN ? AND ?");
        if (key->dateKey)
            params.insert(params.end(), {choices.dayFrom, choices.dayTo});
        else
            params.insert(params.end(), {choices.valueFrom, choices.valueTo});
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(spec.columns, spec.from);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    const KeyEntry *ordered = key ? key : (spec.noKey ? &*spec.noKey : nullptr);
    if (ordered) {
        // Null sorts first, as the desk's first engine sorted it.
        QStringList terms = ordered->order.split(u',');
        for (QString &term : terms)
            term = term.trimmed() + QStringLiteral(" NULLS FIRST");
        sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    return {sql, params};
}

} // namespace desk::reports
