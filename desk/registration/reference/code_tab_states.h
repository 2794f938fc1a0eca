#pragma once

#include "desk/records/code_records.h"
#include "desk/registration/reference/reference_tab.h"

#include "desk/common/record_mode.h"

#include <QString>

#include <functional>

namespace db {
class Connection;
class Recordset;
}
namespace forms {
class ComboBox;
class Control;
class Frame;
class Label;
class TextBox;
}

// What the Badge Number and Department Code tabs share: their layout, their
// button states, their steps of an entry and their table of a code, its
// description and its day of creation.
namespace desk::registration {

struct CodeBoxes {
    forms::ComboBox &code;
    forms::TextBox &description, &date;
};

// The frames and captions of a code tab, around its boxes and buttons.
struct CodeTabFrames {
    forms::Frame &entry, &search, &navigation;
    forms::Label &codeLabel, &descriptionLabel, &dateLabel, &letters;
};

// What both tabs set up alike: places the tab's controls (both tabs look
// alike), limits the description and the search letter, sets the tab order
// on tab tabIndex, and wires the record tab pattern's events and these: New,
// Edit and Delete start their entry (startEntry), "On" browses (refused
// during an entry), the code keeps its first ten
// characters, and in "DEL" Save's focus locks the code once the description
// is locked. The tab wires its other handlers after it.
void SetUpCodeTab(ReferenceTab &reference, int tabIndex, const CodeTabFrames &frames, const CodeBoxes &boxes,
                  const ReferenceTab::Controls &c, const std::function<void(RecordMode)> &startEntry);

// The steps each tab takes its own way; searched hands out the recordset
// the search opens (made again where the tab released it).
struct CodeTabOwnSteps {
    std::function<void()> open, close;
    std::function<db::Recordset *()> records; // null when released
    std::function<void()> buttonStates, clear;
    std::function<db::Recordset &()> searched;
};
// The record tab pattern's steps of a code tab: its own, and those both tabs
// take alike on their table and boxes: show the current row, fill the search
// list, and find and show (nothing found while the browse is released).
ReferenceTab::Steps CodeTabSteps(const CodeTabOwnSteps &own, const records::CodeTable &t, const CodeBoxes &boxes,
                                 forms::ComboBox &searchList);

// Sets the controls for mode: an entry opens the code and its description,
// offers Save and Cancel only and focuses the code; an idle mode locks the
// fields and offers New, Edit, Delete and Exit. clear runs after both,
// except for "SEARCH". lockExitInEntry: whether an entry also locks Exit.
// A mode of neither group changes nothing.
void ApplyCodeTabMode(RecordMode mode, const CodeBoxes &boxes, const ReferenceTab::Controls &c, bool lockExitInEntry,
                      const std::function<void()> &clear);

// New, Edit and Delete: begins the entry; a new code is dated today and
// typed, not picked from the list. Errors show the common box.
void StartCodeEntry(ReferenceTab &reference, RecordMode mode, const CodeBoxes &boxes);

// The whole table by code, for browsing and entries; the code list refilled.
void OpenCodeTable(db::Recordset &rs, const records::CodeTable &t, forms::ComboBox &codes);
// The search query: every column and the computed one, by code or by
// description; the search list filled with the code or the computed form
// (a Null part lists an empty entry).
void OpenCodeSearch(db::Recordset &rs, const records::CodeTable &t, bool byDescription, forms::ComboBox &list);
// Narrows the search query to the value: by code, or by description (the
// computed form when the value ends in ")"). True when a row remains.
bool FindCode(db::Recordset &rs, const records::CodeTable &t, bool byDescription, const QString &value);
// Narrows to the code; true when the table has it.
bool NarrowToCode(db::Recordset &rs, const records::CodeTable &t, const QString &code);

// Shows the current row: its code, description and day ("dd mmm yyyy").
void ShowCode(const db::Recordset &rs, const records::CodeTable &t, const CodeBoxes &boxes);
// Shows the current row's description and day only.
void ShowCodeDetails(const db::Recordset &rs, const records::CodeTable &t, const CodeBoxes &boxes);
// Writes the boxes into the current (or new) row and stores it; false when
// another desk stored the code first (StoreRow).
bool StoreCode(db::Recordset &rs, const records::CodeTable &t, const CodeBoxes &boxes);

// After the code was looked up in an entry: Edit and Delete show the row
// found; Delete then locks the description and the day, the box being left
// once the focus is elsewhere (the platform would move a disabled control's
// focus on by itself).
void ShowLookedUpCode(RecordMode mode, bool found, const db::Recordset &rs, const records::CodeTable &t,
                      const CodeBoxes &boxes);

// Whether a visit (or a vehicle inside) names the code.
using CodeInUse = bool (*)(db::Connection &connection, const QString &code);

// Refuses to delete a code in use, with the tab's text; the code box is
// opened again for another code.
void RefuseCodeInUse(forms::ComboBox &code, const QString &text);

// Save in "DEL": the code must exist (rs null: the browse was closed) and be
// in use nowhere, then the user confirms. A refusal or a "No" opens the code
// box again.
void DeleteCode(ReferenceTab &reference, db::Recordset *rs, const records::CodeTable &t, forms::ComboBox &code,
                CodeInUse inUse, const QString &inUseText);

} // namespace desk::registration
