#pragma once

#include "common/record_mode.h"

#include <QString>

#include <functional>

namespace db {
class Recordset;
}
namespace forms {
class ComboBox;
class Control;
class TextBox;
}

// What the Badge Number and Department Code tabs share: their button states
// and their table of a code, its description and its day of creation.
namespace desk::registration {

struct CodeTabControls {
    forms::Control &code, &description, &date;
    forms::Control &save, &cancel, &add, &edit, &remove, &exit;
};

// Sets the controls for mode: an entry opens the code and its description,
// offers Save and Cancel only and focuses the code; an idle mode locks the
// fields and offers New, Edit, Delete and Exit. clear runs after both,
// except for "SEARCH". lockExitInEntry: whether an entry also locks Exit.
// A mode of neither group changes nothing.
void ApplyCodeTabMode(RecordMode mode, const CodeTabControls &c, bool lockExitInEntry,
                      const std::function<void()> &clear);

// The table of a code tab, by its constant names: the key, the description,
// the day of creation, and the name of the computed "description(code)"
// column of its search.
struct CodeTable {
    QString table, code, description, date, listed;
};

// The whole table by code, for browsing and entries; the code list refilled.
void OpenCodeTable(db::Recordset &rs, const CodeTable &t, forms::ComboBox &codes);
// The search query: every column and the computed one, by code or by
// description; the search list filled with the code or the computed form
// (a Null part lists an empty entry).
void OpenCodeSearch(db::Recordset &rs, const CodeTable &t, bool byDescription, forms::ComboBox &list);
// Narrows the search query to the value: by code, or by description (the
// computed form when the value ends in ")"). True when a row remains.
bool FindCode(db::Recordset &rs, const CodeTable &t, bool byDescription, const QString &value);
// Narrows to the code; true when the table has it.
bool NarrowToCode(db::Recordset &rs, const CodeTable &t, const QString &code);

struct CodeBoxes {
    forms::ComboBox &code;
    forms::TextBox &description, &date;
};
// Shows the current row: its code, description and day ("dd mmm yyyy").
void ShowCode(const db::Recordset &rs, const CodeTable &t, const CodeBoxes &boxes);
// Shows the current row's description and day only.
void ShowCodeDetails(const db::Recordset &rs, const CodeTable &t, const CodeBoxes &boxes);
// Writes the boxes into the current (or new) row and stores it; false when
// another desk stored the code first (StoreRow).
bool StoreCode(db::Recordset &rs, const CodeTable &t, const CodeBoxes &boxes);

} // namespace desk::registration
