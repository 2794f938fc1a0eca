#pragma once

// What tells the ten report option windows apart, as data: names and
// captions, the key table, the rows (a listing of the records) and the
// bindings of each window.

#include "desk/records/listing_records.h"
#include "desk/reports/option_checks.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace db {
class Connection;
class Recordset;
}

namespace desk::reports {

// One row of a window's key table, at the place of its key in the window's
// listing. Key texts never reach a query: they only pick the row.
struct KeyEntry {
    QString text;
    bool dateKey = false;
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
    std::optional<KeyEntry> noKey; // the design when no key is chosen (registration)
    records::Listing listing;

    std::vector<Binding> bindings;
    bool previewOwned = true;               // the option window owns the preview
    std::optional<QString> exceptionalText; // caption set on lblexceptional, where the designs have it
    QDate earliestFrom = QDate(1900, 1, 1), earliestTo = QDate(1900, 1, 1);
};

// The ten windows, by the names the menu opens them under.
OptionWindowSetup BadgeWindow();
OptionWindowSetup DeptWindow();
OptionWindowSetup AppointmentWindow(bool used);   // FrmAppN when used, FrmApp otherwise
OptionWindowSetup BlackListWindow(bool released); // FrmblackListed when released, FrmblackListedN otherwise
using records::RegistrationList;                  // FrmRegIn, FrmReg, FrmRegex
OptionWindowSetup RegistrationWindow(RegistrationList list);
OptionWindowSetup SummaryWindow();

// Opens the value list of the key, one of setup's keys.
void OpenKeyValues(db::Recordset &values, db::Connection &connection, const OptionWindowSetup &setup,
                   const KeyEntry &key);

// Opens the report's rows of a run. key is the chosen row of setup's keys
// (nullptr: none chosen); category is "" for all categories.
void OpenReportRows(db::Recordset &rows, db::Connection &connection, const OptionWindowSetup &setup,
                    const KeyEntry *key, const Choices &choices, const QString &category);

} // namespace desk::reports
