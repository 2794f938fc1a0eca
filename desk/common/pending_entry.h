#pragma once

// An entry (a new record, an edit, a delete, a check-out) is pending while
// its window's Save button is enabled. A gesture that would leave it unsaved
// keeps it instead: a stray click on "On" or a Tab key too many into the
// search must not throw away what was typed. Every record window and tab
// asks here.

#include <QString>

namespace forms {
class CommandButton;
class OptionButton;
} // namespace forms

namespace desk {

// Entering the search while an entry is pending: the window's refusal
// ("Search And ... cannot be performed at the same time!"), then the focus
// back on Save, the entry as it was. True when it refused: the caller stops.
bool KeepEntryFromSearch(forms::CommandButton &save, const QString &refusal);

// The navigation switch's "On" while an entry is pending: "Please complete
// your entry!", "Off" selected again (its click disables the steps) and the
// focus on Save, the entry as it was. True when it refused: the caller
// stops.
bool KeepEntryFromBrowsing(forms::CommandButton &save, forms::OptionButton &off);

} // namespace desk
