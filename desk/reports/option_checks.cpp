/*
 * Decides whether the choices made in an option window let its report run, and turns a recordset's
 * first column into list entries. CheckChoices takes the order of its checks from the Checks value
 * and stops at the first failure; value ranges go on to CheckValues, which tests for missing ends
 * before RangeReversed compares them. No state is kept between calls, and a refusal carries both
 * its message and the control to focus.
 */
#include "desk/reports/option_checks.h"

#include "platform/core/text.h"
#include "platform/db/recordset.h"

namespace desk::reports {

namespace {

const QString SelectOption = QStringLiteral("Please Select your option!");
const QString SelectOptionRegistration = QStringLiteral("Please select your Option!");
const QString SelectValue = QStringLiteral("Please Select Value!");
const QString InvalidRange = QStringLiteral("Invalid Range!");
const QString InvalidDateRange = QStringLiteral("Invalid Date Range!");

std::optional<Refusal> CheckValues(const Choices &c)
{
    if (c.valueFrom.isEmpty())
        return Refusal{SelectValue, Focus::ValueFrom};
    if (c.valueTo.isEmpty())
        return Refusal{SelectValue, Focus::ValueTo};
    if (RangeReversed(c.valueFrom, c.valueTo))
        return Refusal{InvalidRange, Focus::ValueTo};
    return std::nullopt;
}

} // namespace

bool RangeReversed(const QString &from, const QString &to)
{
    // Both comparisons must pass, and equal ends do. "ABC" to "abc" is accepted: 65 is below 97 by
    // code unit, and the lower-cased texts are equal. "abc" to "ABC" fails the first comparison.
    return from.compare(to, Qt::CaseSensitive) > 0 || from.toLower().compare(to.toLower(), Qt::CaseSensitive) > 0;
}

std::optional<Refusal> CheckChoices(Checks checks, const Choices &c)
{
    switch (checks) {
    case Checks::DatesOnly:
        if (c.dayFrom > c.dayTo)
            return Refusal{InvalidRange, Focus::DateTo};
        return std::nullopt;
    case Checks::Registration:
        if (c.dayFrom > c.dayTo)
            return Refusal{InvalidDateRange, Focus::DateTo};
        // The days have been checked by now, so without a range an empty key is accepted.
        if (!c.range)
            return std::nullopt;
        if (c.key.isEmpty())
            return Refusal{SelectOptionRegistration, Focus::KeyCombo};
        return CheckValues(c);
    case Checks::Key:
    case Checks::KeyOrDate:
        if (c.key.isEmpty())
            return Refusal{SelectOption, Focus::KeyCombo};
        if (!c.range)
            return std::nullopt;
        // A date key is judged by its days alone; valueFrom and valueTo may be empty here.
        if (checks == Checks::KeyOrDate && c.dateKey)
            return c.dayFrom > c.dayTo ? std::optional(Refusal{InvalidRange, Focus::DateTo}) : std::nullopt;
        return CheckValues(c);
    }
    return std::nullopt;
}

QStringList ValueListEntries(const db::Recordset &rs)
{
    QStringList entries;
    for (qint64 row = 0; row < rs.RecordCount(); ++row) {
        const QString value = core::Trim(rs.ValueAt(row, 0).ToString());
        if (!value.isEmpty())
            entries << value;
    }
    return entries;
}

} // namespace desk::reports
