#pragma once

// The rules of the report option windows that need no window: the checks of
// "OK" and what a value list offers.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class Recordset;
}

namespace desk::reports {

// Which checks a window runs: a key with value ranges (badge, department),
// a key that may be the date key (appointment, black list), the registration
// windows (dates first, a key only with "Range"), the summary (dates only).
enum class Checks { Key, KeyOrDate, Registration, DatesOnly };

// The control a refusal puts the focus on.
enum class Focus { KeyCombo, DateFrom, DateTo, ValueFrom, ValueTo };

struct Choices {
    QString key;          // the key text; "" when none is chosen
    bool dateKey = false; // the chosen key is the window's date key
    bool range = false;   // "Range" is chosen
    QDate dayFrom, dayTo;
    QString valueFrom, valueTo;
};

struct Refusal {
    QString message;
    Focus focus;
    bool operator==(const Refusal &) const = default;
};

// The first check of "OK" that fails, or nothing when the report may run.
std::optional<Refusal> CheckChoices(Checks checks, const Choices &choices);

// Whether a value range From..To reads reversed: From after To by code
// units (so "a" after "Z"), or after it in the database's case-blind order
// (so "b" after "A"), either of which would list nothing.
bool RangeReversed(const QString &from, const QString &to);

// The entries of a value list from the first column of rs, in its order:
// Null read as "", each value trimmed of blanks, empty ones left out.
QStringList ValueListEntries(const db::Recordset &rs);

} // namespace desk::reports
