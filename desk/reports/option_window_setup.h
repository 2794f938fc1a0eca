#pragma once

// What tells the ten report option windows apart, as data: names and
// captions, the key table, the query and the bindings of each window.

#include "desk/reports/option_checks.h"

#include "platform/db/params.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace db {
class Connection;
class Recordset;
}

namespace desk::reports {

// One row of a window's key table. Key texts never reach a query: they
// only pick the row.
struct KeyEntry {
    QString text;
    bool dateKey = false;
    QString listSql;     // the value lists: the distinct values in the first column; "" for the date key
    QString rangeColumn; // the column the range restricts
    QString order;       // the ORDER BY list
    QString design;
};

// A Details text box and the column it prints.
struct Binding {
    QString box;
    QString column;
    bool dateKeyToo = true; // false: left unbound under the date key (its design has no such box)
};

struct ControlNames {
    QString keyCombo, fromCombo, fromLabel, toCombo, toLabel, cancel;
    QString dayFromLabel, dayToLabel; // the date pickers' own labels, where they have them
};

struct OptionWindowSetup {
    QString name;
    QString caption;
    Checks checks = Checks::Key;
    ControlNames names;
    std::vector<KeyEntry> keys;
    std::optional<KeyEntry> noKey; // the order and design when no key is chosen (registration)

    // The report query: SELECT columns FROM from WHERE the fixed conditions
    // (with their parameters), the window's day range, the category, the
    // range, ORDER BY the key's order.
    QString columns;
    QString from;
    QStringList conditions;
    db::Params params; // of the fixed conditions, and of every value-list query
    QString dayColumn; // the day range that always applies; "" for none
    QString categoryColumn;

    std::vector<Binding> bindings;
    bool previewOwned = true;               // the option window owns the preview
    std::optional<QString> exceptionalText; // caption set on lblexceptional, where the designs have it
    QDate earliestFrom = QDate(1900, 1, 1), earliestTo = QDate(1900, 1, 1);
};

// The ten windows, by the names the menu opens them under.
OptionWindowSetup BadgeWindow();
OptionWindowSetup DeptWindow();
OptionWindowSetup AppointmentWindow(bool used);       // FrmAppN when used, FrmApp otherwise
OptionWindowSetup BlackListWindow(bool released);     // FrmblackListed when released, FrmblackListedN otherwise
enum class RegistrationList { In, Out, Exceptional }; // FrmRegIn, FrmReg, FrmRegex
OptionWindowSetup RegistrationWindow(RegistrationList list);
OptionWindowSetup SummaryWindow();

// A report query and its parameters.
struct Query {
    QString sql;
    db::Params params;
};

// The report query of a run. key is the chosen row (nullptr: none chosen);
// category is "" for all categories.
Query ReportQuery(const OptionWindowSetup &setup, const KeyEntry *key, const Choices &choices, const QString &category);

} // namespace desk::reports
