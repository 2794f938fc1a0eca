/*
 * Runs browsing, entries and searches for a record tab through the controls, texts and callbacks
 * it is given. Connect ties control events to these methods; the remaining entry points are called
 * by the tab. What they share is the mode, held by reference, and the tab's recordset, reached
 * only through the callbacks. The mode is set before buttonStates runs, since that callback takes
 * no argument and has to find the new mode in place.
 */
#include "desk/registration/reference/reference_tab.h"

#include "desk/registration/frm_registration.h"
#include "desk/registration/tab_support.h"

#include "desk/common/input_filters.h"
#include "desk/common/pending_entry.h"
#include "desk/common/rights.h"
#include "desk/common/window_layout.h"

#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/core/value.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/control.h"
#include "platform/forms/lists.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/text_box.h"

namespace desk::registration {

namespace {

constexpr int Backspace = 8;

void EmptyList(forms::ComboBox &list)
{
    list.Clear();
    list.SetText(QString());
}

} // namespace

bool MatchesListedForm(const QString &value) { return value.endsWith(u')'); }

QString DayText(const core::Value &day) { return day.IsNull() ? QString() : core::FormatDayMonthYear(day.ToDate()); }

QString TimeText(const core::Value &time)
{
    return time.IsNull() ? QString() : core::FormatHourMinuteAmPm(time.ToTime());
}

void SetTabOrder(int tabIndex, std::initializer_list<forms::Control *> controls)
{
    // Tab 3 numbers from 3000 and tab 4 from 4000, which keeps the two ranges apart for up to 1000
    // controls.
    desk::SetTabOrder(controls, tabIndex * 1000);
}

void KeepFirst(forms::ComboBox &box, int length)
{
    // Setting the text only when it is too long lets a Change handler call this without endless
    // repeats: at length 4, NEW91 becomes NEW9, and a further call finds nothing to cut.
    if (box.Text().size() > length)
        box.SetText(box.Text().left(length));
}

bool StoreRow(db::Recordset &rs, const std::function<void()> &store)
{
    try {
        store();
        return true;
    } catch (const core::RuntimeError &e) {
        // The pending edit is dropped before the two outcomes part, so a duplicate key leaves none
        // behind either. The check allows for a store that fails when no edit is pending.
        if (rs.EditInProgress())
            rs.CancelUpdate();
        if (e.Number() == db::errors::DuplicateKey)
            return false;
        throw;
    }
}

void RaiseClosed()
{
    db::Raise(db::errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

ReferenceTab::ReferenceTab(FrmRegistration &window, RecordMode &mode, Controls controls, Texts texts, Steps steps)
    : window_(window), mode_(mode), c_(controls), texts_(std::move(texts)), steps_(std::move(steps))
{
}

// The handlers capture this, so the object must stay where it is for as long as the controls can
// raise events.
void ReferenceTab::Connect()
{
    c_.off.Click = [this] { NavigationDisable(); };
    c_.Steps().OnClick([this](NavigationStep step) { Move(step); });
    LoopFocus(c_.end, c_.top);
    LoopFocus(c_.cancel, c_.save);
    LoopFocus(c_.search, c_.add);
    c_.cancel.Click = [this] { Cancel(); };
    c_.exit.Click = [this] { Exit(); };
    c_.searchType.KeyPress = [this](int &key) { SearchTypeKeyPress(key); };
    c_.searchType.Change = [this] {
        const QString upper = c_.searchType.Text().toUpper();
        // Setting the text can raise Change again; the comparison ends that, since the second time
        // the text is already in capitals.
        if (upper != c_.searchType.Text())
            c_.searchType.SetText(upper);
    };
    c_.searchType.GotFocus = [this] { SearchTypeGotFocus(); };
    c_.searchType.LostFocus = [this] { SearchTypeLostFocus(); };
    c_.search.Click = [this] { SearchClick(); };
}

// --- navigation ---------------------------------------------------------------

bool ReferenceTab::OptionOn()
{
    bool browsing = false;
    Trapped([&] {
        if (KeepEntryFromBrowsing(c_.save, c_.off))
            return;
        // Opening comes first: if it raises, the buttons are not enabled, the mode is not set to
        // Normal and browsing remains false.
        steps_.open();
        c_.Steps().SetEnabled(true);
        mode_ = RecordMode::Normal;
        steps_.buttonStates();
        browsing = true;
    });
    return browsing;
}

void ReferenceTab::SelectOff()
{
    // Selecting "Off" when it already is raises no click: disable anyway.
    c_.off.SetValue(true);
    NavigationDisable();
}

void ReferenceTab::NavigationDisable() { c_.Steps().SetEnabled(false); }

void ReferenceTab::CheckNavigation()
{
    if (!c_.on.Value())
        return;
    NavigationDisable();
    steps_.close();
}

void ReferenceTab::Move(NavigationStep step)
{
    PassOver([&] {
        db::Recordset *rs = steps_.records();
        if (rs && rs->IsOpen() && Navigate(*rs, step))
            steps_.show();
    });
}

// --- entries ------------------------------------------------------------------

bool ReferenceTab::BeginEntry(RecordMode mode, const std::function<bool()> &mayStart)
{
    // Both checks come before this method changes anything, so a refused entry leaves the browse,
    // the search and the mode as they were.
    if (!MayStartEntry(mode, window_.RegUserId))
        return false;
    if (mayStart && !mayStart())
        return false;
    EmptyList(c_.searchList);
    SelectOff();
    CheckNavigation();
    steps_.open();
    c_.searchType.SetText(QString());
    mode_ = mode;
    steps_.buttonStates();
    return true;
}

void ReferenceTab::CancelledOperation()
{
    Warn(CancelledOperationMessage);
    mode_ = RecordMode::Save;
    steps_.buttonStates();
}

void ReferenceTab::Finish()
{
    mode_ = RecordMode::Save;
    steps_.close();
    steps_.buttonStates();
}

void ReferenceTab::Cancel()
{
    Trapped([&] {
        steps_.close();
        mode_ = RecordMode::Cancel;
        steps_.buttonStates();
        steps_.clear();
    });
}

void ReferenceTab::Exit()
{
    // Only the closing is trapped, so that the window still unloads after an error in it has been
    // shown.
    Trapped([&] { steps_.close(); });
    window_.Unload();
}

// --- search -------------------------------------------------------------------

bool ReferenceTab::IsLetter(const QString &text) const
{
    const QString letter = core::Trim(text).toUpper();
    // The size test comes first because front needs a non-empty string. With the letters BD, d and
    // a padded D pass, while BD itself does not.
    return letter.size() == 1 && texts_.letters.contains(letter.front());
}

void ReferenceTab::SearchTypeKeyPress(int &keyAscii) const
{
    if (keyAscii == Backspace)
        return;
    const QChar key(keyAscii);
    // Zero tells the box to drop the key. With the letters BD, d (100) is compared as D and kept,
    // while x (120) becomes 0.
    if (keyAscii <= 0 || keyAscii > 0x7f || !texts_.letters.contains(key.toUpper()))
        keyAscii = 0;
}

void ReferenceTab::SearchTypeGotFocus()
{
    // The focus can reach the box of a tab not shown only by being moved off
    // a control that was disabled: that is nobody's search.
    if (window_.TABSMSENTRY.Tab() != texts_.tabIndex)
        return;
    Trapped([&] {
        if (KeepEntryFromSearch(c_.save, texts_.searchRefusal))
            return;
        if (c_.on.Value())
            SelectOff();
        steps_.close();
    });
}

void ReferenceTab::SearchTypeLostFocus()
{
    Trapped([&] {
        c_.searchList.Clear();
        if (IsLetter(c_.searchType.Text()))
            steps_.FillSearchList(core::Trim(c_.searchType.Text()).toUpper().front());
    });
}

void ReferenceTab::SearchClick()
{
    Trapped([&] {
        if (!IsLetter(c_.searchType.Text()))
            return Refuse(QStringLiteral("Search Type Cannot be Blank!"), c_.searchType);
        // The value goes to find untrimmed; trimming serves only the blank test.
        const QString value = c_.searchList.Text();
        if (core::Trim(value).isEmpty())
            return Refuse(texts_.noValue, c_.searchList);
        mode_ = RecordMode::Search;
        steps_.buttonStates();
        if (!steps_.find(core::Trim(c_.searchType.Text()).toUpper().front(), value))
            Warn(QStringLiteral("Record Does Not Exist."));
        // The button states are not run again here: in this mode they clear the fields, which
        // would wipe the record find has just shown.
        mode_ = RecordMode::Normal;
        c_.searchType.SetText(QString());
        EmptyList(c_.searchList);
        c_.on.SetValue(false);
        SelectOff();
        c_.off.SetFocus();
    });
}

} // namespace desk::registration
