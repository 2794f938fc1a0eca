#pragma once

// The rule of the gate's ticked lists (items taken out, property returned): a
// tick stamps the row with today and now; an untick clears a stamp of today;
// a stamp of an earlier day cannot be undone here, so the row is ticked
// again with its stamp kept.

#include "desk/records/gate_statements.h"

#include <QDate>
#include <QString>

#include <vector>

namespace forms {
class ListView;
}

namespace desk::gate {

enum class TickOutcome { Stamp, Clear, TickAgain, Nothing };

// What a row's check turning to ticked does, given the day its stamp shows.
TickOutcome TickRule(bool ticked, const QString &shownDay, const QDate &today);

// Applies the rule to a checked list whose rows show the stamp in two
// columns. Connect OnItemCheck to the list's ItemCheck.
class TickedColumns {
public:
    TickedColumns(forms::ListView &list, int dayColumn, int timeColumn)
        : list_(list), dayColumn_(dayColumn), timeColumn_(timeColumn)
    {
    }

    void OnItemCheck(int row);
    // Ticks a row that already shows its stamp, without a new one.
    void ShowTicked(int row);

    // Whether every row is ticked (true for an empty list).
    bool AllTicked() const;

    // Every row as it is to be written: the line's id and number from their
    // hidden columns, the stamp when ticked. A stamp that does not read as a
    // day and a time raises Type mismatch, before anything is written.
    std::vector<records::LineStamp> Stamps(int idColumn, int lineColumn) const;

private:
    forms::ListView &list_;
    int dayColumn_;
    int timeColumn_;
    bool quiet_ = false; // a tick of the rule's own: no new stamp
};

} // namespace desk::gate
