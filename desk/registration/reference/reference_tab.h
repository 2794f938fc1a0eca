#pragma once

#include "desk/base/record_navigation.h"
#include "desk/common/record_buttons.h"
#include "desk/common/record_mode.h"

#include <QString>

#include <functional>
#include <initializer_list>

namespace core {
class Value;
}
namespace db {
class Recordset;
}
namespace forms {
class ComboBox;
class Control;
class CommandButton;
class OptionButton;
class TextBox;
}
namespace desk {
class FrmRegistration;
}

// The shape the record tabs of the registration window share (appointments,
// badges, departments, the black list), written once. Each tab hands over
// its controls, its texts and the steps it does its own way; the shared
// steps are here:
//
// - Navigation: "On" runs the tab's open step, enables Top, Prev, Next and
//   End, sets "NORMAL" and runs the button states (which clear the fields);
//   nothing is shown until a button is pressed. "Off" disables the four.
//   The buttons move the tab's recordset and show the row they land on; a
//   move past either end shows nothing and says nothing, and the opposite
//   button then returns to the end row. Their errors are passed over.
// - Entries: New, Edit and Delete select "Off", close the browse and run
//   the open step; Edit and Delete first ask the user's right. Save's
//   confirmation (Confirm by the mode), its closed-recordset refusal and its finish are
//   Confirm, CancelledOperation and Finish; Cancel closes, sets "CANCEL",
//   runs the button states and the clearing. Exit closes and unloads the
//   whole window.
// - Focus: leaving End goes to Top, leaving Cancel to Save, leaving the
//   search button to New, each when enabled.
// - Search: the one-letter type box takes only the tab's letters (either
//   case, shown in capitals) and Backspace; entering it (on the shown tab)
//   during an entry is refused and the entry kept, with the focus on Save,
//   else it leaves browsing; leaving it fills the search
//   list for the letter; the value is matched as a value, an apostrophe
//   like any other letter; the search button
//   checks the letter and the value, sets "SEARCH", lets the tab find and
//   show, says "Record Does Not Exist." when nothing matched, and ends in
//   "NORMAL" with the search emptied and the switch "Off". The focus goes to
//   "Off" and, by the search button's wrap-around, on to New: left on the
//   search button, the next click anywhere would be taken to New. A
//   description list shows "description(key)"; a value ending in ")" is
//   matched against that form, any other against the description
//   (MatchesListedForm).
//
// Handlers trap run-time errors with the common error box unless said
// otherwise; messages carry the product title.
namespace desk::registration {

class ReferenceTab {
public:
    struct Controls {
        forms::OptionButton &on, &off;
        forms::CommandButton &top, &prev, &next, &end;
        forms::CommandButton &add, &edit, &remove, &save, &cancel, &exit;
        forms::TextBox &searchType;
        forms::ComboBox &searchList;
        forms::CommandButton &search;

        StepButtons Steps() const { return {top, prev, next, end}; }
    };

    struct Texts {
        int tabIndex;          // the tab's index on TABSMSENTRY
        QString letters;       // the search letters, in capitals: "BD"
        QString searchRefusal; // "Search And ... Entry cannot be performed at the same time!"
        QString noValue;       // the text when the search has no value
    };

    // The tab's own steps. Every one may raise core::RuntimeError; the
    // handler that called it reports it.
    struct Steps {
        std::function<void()> open;               // (re)opens the recordset(s) and refills the key list
        std::function<void()> close;              // closes and releases the recordset(s) that are open
        std::function<db::Recordset *()> records; // the browse recordset; null when released
        std::function<void()> buttonStates;
        std::function<void()> clear;
        std::function<void()> show; // shows the current row of records()
        std::function<void(QChar letter)> FillSearchList;
        // Narrows to the rows matching value by letter and shows the first;
        // false when none matched.
        std::function<bool(QChar letter, const QString &value)> find;
    };

    ReferenceTab(FrmRegistration &window, RecordMode &mode, Controls controls, Texts texts, Steps steps);
    ReferenceTab(const ReferenceTab &) = delete;
    ReferenceTab &operator=(const ReferenceTab &) = delete;

    // Wires Off, the navigation buttons, the focus wrap-arounds, Cancel,
    // Exit and the search's events. "On", New, Edit, Delete and Save stay
    // the tab's to wire: they call the steps below.
    void Connect();

    RecordMode &Mode() const { return mode_; }

    // --- navigation ---
    // "On": open, enable the buttons, "NORMAL", button states. An open
    // entry (Save enabled) is kept: "Please complete your entry!", the switch
    // back to "Off" and the focus on Save. Errors show the common box. True
    // when the tab now browses.
    bool OptionOn();
    // Selects "Off" and disables the navigation buttons.
    void SelectOff();
    void NavigationDisable();
    // When "On" is selected: the buttons disabled, the recordset closed.
    void CheckNavigation();
    void Move(NavigationStep step);

    // --- entries ---
    // The steps New, Edit and Delete share: for Edit and Delete the right
    // (false, with its refusal, when the user lacks it), then the tab's own
    // mayStart (false stops, after its own message), the search emptied,
    // "Off", CheckNavigation, open, the mode and the button states. Raises
    // what the steps raise.
    bool BeginEntry(RecordMode mode, const std::function<bool()> &mayStart = {});
    // The refusal of a Save or check that finds the recordset closed: the
    // message, "SAVE", the button states.
    void CancelledOperation();
    // The end of a write: "SAVE", the recordset closed, the button states.
    void Finish();
    void Cancel();
    void Exit();

    // --- search ---
    void SearchTypeKeyPress(int &keyAscii) const;
    void SearchTypeGotFocus();
    void SearchTypeLostFocus();
    void SearchClick();

private:
    bool IsLetter(const QString &text) const;

    FrmRegistration &window_;
    RecordMode &mode_;
    Controls c_;
    Texts texts_;
    Steps steps_;
};

// Numbers the tab's controls in this Tab-key order from tabIndex * 1000, past
// the controls of the tabs before it. Its search type box should come after
// New: when a control of another tab loses the focus by being disabled, the
// focus moves on by this order, and it must not land in the search type box,
// whose entry ends browsing and entries.
void SetTabOrder(int tabIndex, std::initializer_list<forms::Control *> controls);

// A stored day as "dd mmm yyyy" and a time of day as "HH:MM AMPM"; "" for Null.
QString DayText(const core::Value &day);
QString TimeText(const core::Value &time);

// Keeps the first `length` characters of a key box (its Change handler).
void KeepFirst(forms::ComboBox &box, int length);

// Writes the recordset's pending edit or new row by store, the records' step
// of its table (which answers a lost outcome). On failure the pending edit
// is dropped, so that the copy still matches the table, and the error
// raised; except a refusal by a unique key (another desk stored the same key
// first), which answers false.
bool StoreRow(db::Recordset &rs, const std::function<void()> &store);

// Raises the closed-object error of a step that needs a recordset the tab
// has released.
[[noreturn]] void RaiseClosed();

// Whether a search value is a list entry of the form "description(key)",
// to be matched against that computed form rather than the description.
bool MatchesListedForm(const QString &value);

} // namespace desk::registration
