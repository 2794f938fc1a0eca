/*
 * Turns a tick or untick of a list row into a change of the stamp shown in that row, and reads the
 * rows back for writing. OnItemCheck asks TickRule for the outcome and applies it to the list. The
 * shown texts are the only place a stamp is held, so Stamps has to parse them again.
 */
#include "desk/gate/tick_rule.h"

#include "desk/gate/gate_text.h"

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/forms/list_view.h"

#include <utility>

namespace desk::gate {

TickOutcome TickRule(bool ticked, const QString &shownDay, const QDate &today)
{
    if (ticked)
        return TickOutcome::Stamp;
    const QString day = core::Trim(shownDay);
    if (day.isEmpty())
        return TickOutcome::Nothing;
    // Compares shown texts: a stamp of 05 Jan 2026 is cleared by an untick on that day, but on the
    // 6th the row is ticked again.
    return day == ShownDay(today) ? TickOutcome::Clear : TickOutcome::TickAgain;
}

void TickedColumns::OnItemCheck(int row)
{
    if (quiet_)
        return;
    // Read once, so that the day and time of a stamp cannot fall on different sides of midnight.
    const QDateTime now = core::Now();
    switch (TickRule(list_.Checked(row), list_.SubItem(row, dayColumn_), now.date())) {
    case TickOutcome::Stamp:
        list_.SetSubItem(row, dayColumn_, ShownDay(now.date()));
        list_.SetSubItem(row, timeColumn_, ShownTime(now.time()));
        break;
    case TickOutcome::Clear:
        list_.SetSubItem(row, dayColumn_, QString());
        list_.SetSubItem(row, timeColumn_, QString());
        break;
    case TickOutcome::TickAgain: ShowTicked(row); break;
    case TickOutcome::Nothing: break;
    }
}

void TickedColumns::ShowTicked(int row)
{
    // SetChecked can come back as OnItemCheck, which would stamp the row anew. Restoring the
    // earlier value keeps a surrounding guard in force.
    const bool outer = std::exchange(quiet_, true);
    list_.SetChecked(row, true);
    quiet_ = outer;
}

std::vector<records::LineStamp> TickedColumns::Stamps(int idColumn, int lineColumn) const
{
    std::vector<records::LineStamp> stamps;
    for (int row = 0; row < list_.ListCount(); ++row) {
        records::LineStamp stamp{core::Value(list_.SubItem(row, idColumn)).ToLong(),
                                 int(core::Value(list_.SubItem(row, lineColumn)).ToLong()),
                                 {},
                                 {}};
        if (list_.Checked(row)) {
            stamp.day = DayOfShown(list_.SubItem(row, dayColumn_));
            stamp.time = TimeOfShown(list_.SubItem(row, timeColumn_));
        }
        stamps.push_back(stamp);
    }
    return stamps;
}

bool TickedColumns::AllTicked() const
{
    for (int row = 0; row < list_.ListCount(); ++row)
        if (!list_.Checked(row))
            return false;
    return true;
}

} // namespace desk::gate
