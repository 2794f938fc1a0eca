#include "desk/reports/option_window_setup.h"

#include "platform/db/recordset.h"

namespace desk::reports {

Query ReportQuery(const OptionWindowSetup &setup, const KeyEntry *key, const Choices &choices, const QString &category)
{
    QStringList where = setup.conditions;
    db::Params params = setup.params;
    if (!setup.dayColumn.isEmpty()) {
        where << setup.dayColumn + QStringLiteral(" BETWEEN ? AND ?");
        params.insert(params.end(), {choices.dayFrom, choices.dayTo});
    }
    if (!setup.categoryColumn.isEmpty() && !category.isEmpty()) {
        where << setup.categoryColumn + QStringLiteral(" = ?");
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
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(setup.columns, setup.from);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    const KeyEntry *ordered = key ? key : (setup.noKey ? &*setup.noKey : nullptr);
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
