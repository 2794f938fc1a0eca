/*
 * Runs the tab that browses, adds, edits and deletes rows of the Badge table. The constructor lays
 * out the controls and gives reference_ callbacks through which it can open, close, show, search
 * and clear the tab's data. An entry starts with BeginEntry, is checked by the focus handlers as
 * the user moves between fields, and is checked again by the save methods before they write and
 * call Finish. The mode word lives in the window, while rsBadge is null as long as the table is
 * closed, which the lookup and save handlers test first.
 */
#include "badge_tab.h"

#include "badge_records.h"
#include "code_tab_states.h"
#include "frm_registration.h"
#include "tab_layout.h"
#include "tab_support.h"

#include "common/input_filters.h"
#include "common/session.h"

#include "core/clock.h"
#include "core/datetime_format.h"
#include "core/runtime_error.h"
#include "core/text.h"
#include "forms/msgbox.h"

namespace desk::registration {

namespace {

const CodeTable BadgeTable{QStringLiteral("Badge"), QStringLiteral("badge_no"), QStringLiteral("badge_desc"),
                           QStringLiteral("badge_date"), QStringLiteral("descriptionbadge")};
// Enforced from the number box's Change event, whereas the description's limit is set on its text
// box.
constexpr int NumberLength = 10;
constexpr int DescriptionLength = 30;

} // namespace

BadgeTab::BadgeTab(FrmRegistration &window, forms::TabPage &page)
    : window_(window),
      page_(page),
      reference_(
          window, window.BadgeDeptMode,
          {BadgeOptionOn, BadgeOptionOff, CmdTopBadge, CmdPrevBadge, CmdNextBadge, CmdEndBadge, CmdNewBadge,
           CmdEditBadge, CmdDelBadge, CmdSaveBadge, CmdCancelBadge, CmdExitBadge, txtsearchid, ComboSearch, cmdSearch},
          {2, QStringLiteral("BD"), QStringLiteral("Search And Badge Entry cannot be performed at the same time!"),
           QStringLiteral("Please Enter Value to Search!")},
          {[this] { badgeopen(); }, [this] { CloseBadges(); }, [this] { return rsBadge.get(); },
           [this] { CmdButton(); }, [this] { Initial(); },
           [this] {
               // Dereferences rsBadge without a test, so this callback may run only while the
               // table is open.
               ShowCode(*rsBadge, BadgeTable, {combobadge_no, txtbadge_desc, txtBadge_date});
           },
           [this](QChar letter) { OpenCodeSearch(Badges(), BadgeTable, letter == u'D', ComboSearch); },
           [this](QChar letter, const QString &value) {
               // The null test must stay first, as it guards the dereference after it. Only a
               // capital D sets the flag; any other letter, such as B, passes false.
               if (!rsBadge || !FindCode(*rsBadge, BadgeTable, letter == u'D', value))
                   return false;
               ShowCode(*rsBadge, BadgeTable, {combobadge_no, txtbadge_desc, txtBadge_date});
               return true;
           }})
{
    fraBadge.Move(120, 480, 7000, 1620);
    StackRows(
        {{lblBadgeNo, combobadge_no, 2000}, {lblBadgeDesc, txtbadge_desc, 4000}, {lblBadgeDate, txtBadge_date, 1800}},
        120, 1560, 1740, 300, 420);
    txtbadge_desc.SetMaxLength(DescriptionLength);
    fraBadgeSearch.Move(7320, 480, 4200, 1320);
    txtsearchid.Move(120, 300, 480, RowHeight);
    txtsearchid.SetMaxLength(1);
    lblBadgeLetters.Move(720, 330, 3360, 255);
    ComboSearch.Move(120, 780, 2640, RowHeight);
    cmdSearch.Move(2880, 750, 1200, ButtonHeight);
    LineUp({&CmdNewBadge, &CmdEditBadge, &CmdDelBadge, &CmdSaveBadge, &CmdCancelBadge, &CmdExitBadge}, 120, 2340, 1200);
    fraBadgeNavigation.Move(120, 2880, NavigationWidth, NavigationHeight);
    PlaceNavigation(BadgeOptionOn, BadgeOptionOff, {&CmdTopBadge, &CmdPrevBadge, &CmdNextBadge, &CmdEndBadge});

    SetTabOrder(2, {&combobadge_no, &txtbadge_desc, &txtBadge_date, &CmdNewBadge, &CmdEditBadge, &CmdDelBadge,
                    &CmdSaveBadge, &CmdCancelBadge, &CmdExitBadge, &BadgeOptionOn, &BadgeOptionOff, &CmdTopBadge,
                    &CmdPrevBadge, &CmdNextBadge, &CmdEndBadge, &txtsearchid, &ComboSearch, &cmdSearch});
    reference_.Connect();
    // Completes the locking begun in combobadge_no_LostFocus: a disabled description during a
    // delete shows that the number box has been left. By now the focus is on Save, so disabling
    // the number box takes it from nobody.
    CmdSaveBadge.GotFocus = [this] {
        if (Mode() == RecordMode::Del && !txtbadge_desc.Enabled())
            combobadge_no.SetEnabled(false);
    };
    BadgeOptionOn.Click = [this] { reference_.OptionOn(true); };
    CmdNewBadge.Click = [this] { CmdNewBadge_Click(); };
    CmdEditBadge.Click = [this] { StartEntry(RecordMode::Edit); };
    CmdDelBadge.Click = [this] { StartEntry(RecordMode::Del); };
    CmdSaveBadge.Click = [this] { CmdSaveBadge_Click(); };
    combobadge_no.Change = [this] { KeepFirst(combobadge_no, NumberLength); };
    combobadge_no.LostFocus = [this] { combobadge_no_LostFocus(); };
    txtbadge_desc.GotFocus = [this] { txtbadge_desc_GotFocus(); };
}

// Returns the window's own word by reference, so each call sees the mode as it is now.
RecordMode &BadgeTab::Mode() const { return window_.BadgeDeptMode; }

// Creates an unopened recordset on first use. Handlers that need an open table test rsBadge
// instead, because calling this would make the pointer non-null and defeat the test.
db::Recordset &BadgeTab::Badges()
{
    if (!rsBadge)
        rsBadge = std::make_unique<db::Recordset>();
    return *rsBadge;
}

// Destroys the recordset, so a reference obtained earlier from Badges() must not be used
// afterwards.
void BadgeTab::CloseBadges() { rsBadge.reset(); }

void BadgeTab::Initial()
{
    combobadge_no.SetText(QString());
    txtbadge_desc.SetText(QString());
    txtBadge_date.SetText(QString());
}

void BadgeTab::CmdButton()
{
    try {
        window_.tabReg.cmdDeviceReader.SetEnabled(false);
        // The controls are matched by position: three fields, then Save, Cancel, New, Edit,
        // Delete, Exit. Two buttons swapped here would still compile but get each other's state.
        ApplyCodeTabMode(window_.BadgeDeptMode,
                         {combobadge_no, txtbadge_desc, txtBadge_date, CmdSaveBadge, CmdCancelBadge, CmdNewBadge,
                          CmdEditBadge, CmdDelBadge, CmdExitBadge},
                         false, [this] { Initial(); });
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
    }
}

void BadgeTab::BadgeNavigationDisable() { reference_.NavigationDisable(); }

// Starts from a new recordset, so a narrowing left by an earlier lookup does not carry over.
// Errors are not caught here and reach the caller.
void BadgeTab::badgeopen()
{
    CloseBadges();
    OpenCodeTable(Badges(), BadgeTable, combobadge_no);
}

void BadgeTab::CmdNewBadge_Click()
{
    try {
        reference_.BeginEntry(RecordMode::New);
        // Set after BeginEntry, because reference_ holds Initial as a callback and could otherwise
        // blank the date again.
        txtBadge_date.SetText(core::FormatDayMonthYear(core::Today()));
        // A new number is typed, not picked.
        combobadge_no.Clear();
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
    }
}

// Edit and Delete leave the number box's list alone, since their number must already exist and can
// be picked.
void BadgeTab::StartEntry(RecordMode mode)
{
    try {
        reference_.BeginEntry(mode);
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
    }
}

void BadgeTab::combobadge_no_LostFocus()
{
    // Left outside an entry only as the entry ends (the box is disabled under
    // the focus): there is nothing to look up.
    if (!IsEntry(Mode()))
        return;
    try {
        if (ContainsText(combobadge_no.Text(), QStringLiteral("'")))
            return Refuse(QStringLiteral("System will not allow ' in the Badge Number!"), combobadge_no);
        // RaiseClosed has to throw, as the next statement dereferences rsBadge.
        if (!rsBadge)
            RaiseClosed();
        const bool found = NarrowToCode(*rsBadge, BadgeTable, combobadge_no.Text());
        // For a new entry the result is ignored here, so the typed fields stay as they are;
        // txtbadge_desc_GotFocus reports the duplicate.
        if (found && (Mode() == RecordMode::Edit || Mode() == RecordMode::Del))
            ShowCodeDetails(*rsBadge, BadgeTable, {combobadge_no, txtbadge_desc, txtBadge_date});
        if (Mode() == RecordMode::Del) {
            // The box being left is locked once the focus is elsewhere: the
            // platform would move a disabled control's focus on by itself.
            txtbadge_desc.SetEnabled(false);
            txtBadge_date.SetEnabled(false);
        }
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
    }
}

void BadgeTab::RefuseInUse()
{
    // Unlocked before Refuse points the user back to it, since the Save button's GotFocus may have
    // disabled it.
    combobadge_no.SetEnabled(true);
    Refuse(QStringLiteral(
               "Unable to Delete this Badge Number. Badge Number has been issued to Visitor/Contractor/Vendor."),
           combobadge_no);
}

void BadgeTab::txtbadge_desc_GotFocus()
{
    try {
        if (core::Trim(combobadge_no.Text()).isEmpty())
            return Refuse(QStringLiteral("Badge Number Cannot Be Blank!"), combobadge_no);
        if (Mode() != RecordMode::New && Mode() != RecordMode::Edit && Mode() != RecordMode::Del)
            return;
        if (!rsBadge)
            return reference_.CancelledOperation();
        const bool found = NarrowToCode(*rsBadge, BadgeTable, combobadge_no.Text());
        // The same lookup is judged in opposite ways: an existing number is refused for New, while
        // Edit and Delete refuse a missing one.
        if (Mode() == RecordMode::New) {
            if (found)
                Refuse(QStringLiteral("Record already Exist."), combobadge_no);
            return;
        }
        if (!found) {
            if (Mode() == RecordMode::Del)
                combobadge_no.SetEnabled(true);
            return Refuse(QStringLiteral("Record does not Exist."), combobadge_no);
        }
        // An early warning only; SaveDelete asks again, as the badge may be issued in the
        // meantime.
        if (Mode() == RecordMode::Del && BadgeHeld(DbConnection(), core::Trim(combobadge_no.Text())))
            RefuseInUse();
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
    }
}

// The one catch for all three save methods: an error thrown before Finish skips it, so the entry
// is not ended as if it had succeeded.
void BadgeTab::CmdSaveBadge_Click()
{
    try {
        switch (Mode()) {
        case RecordMode::New: return SaveNew();
        case RecordMode::Edit: return SaveEdit();
        case RecordMode::Del: return SaveDelete();
        default: return;
        }
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
    }
}

void BadgeTab::SaveNew()
{
    if (core::Trim(combobadge_no.Text()).isEmpty())
        return Refuse(QStringLiteral("Badge Number Cannot Be Blank!"), combobadge_no);
    // Trimmed first, so a description of three spaces counts as blank.
    if (core::Trim(txtbadge_desc.Text()).isEmpty())
        return Refuse(QStringLiteral("Description Cannot Be Blank!"), txtbadge_desc);
    if (!reference_.Confirm())
        return;
    if (!rsBadge)
        return reference_.CancelledOperation();
    // Looked up after the confirmation, so the time the user spends answering does not age the
    // check.
    if (NarrowToCode(*rsBadge, BadgeTable, combobadge_no.Text()))
        return Refuse(QStringLiteral("Record already Exist."), combobadge_no);
    rsBadge->AddNew();
    // Another desk may have stored the number since the check.
    if (!StoreCode(*rsBadge, BadgeTable, {combobadge_no, txtbadge_desc, txtBadge_date}))
        return Refuse(QStringLiteral("Record already Exist."), combobadge_no);
    // CmdNewBadge_Click emptied the list, so the stored number is added by hand, and before
    // Finish, which may blank the box.
    combobadge_no.AddItem(combobadge_no.Text());
    reference_.Finish();
}

void BadgeTab::SaveEdit()
{
    if (core::Trim(txtbadge_desc.Text()).isEmpty())
        return Refuse(QStringLiteral("Description Cannot Be Blank!"), txtbadge_desc);
    if (!rsBadge)
        return reference_.CancelledOperation();
    // Comes before the question, so the user is not asked to confirm a change to a missing row.
    if (!NarrowToCode(*rsBadge, BadgeTable, combobadge_no.Text()))
        return Refuse(QStringLiteral("Record does not Exist."), combobadge_no);
    if (!reference_.Confirm())
        return;
    StoreCode(*rsBadge, BadgeTable, {combobadge_no, txtbadge_desc, txtBadge_date});
    reference_.Finish();
}

void BadgeTab::SaveDelete()
{
    if (!rsBadge)
        return reference_.CancelledOperation();
    if (!NarrowToCode(*rsBadge, BadgeTable, combobadge_no.Text())) {
        combobadge_no.SetEnabled(true);
        return Refuse(QStringLiteral("Record does not Exist."), combobadge_no);
    }
    if (BadgeHeld(DbConnection(), core::Trim(combobadge_no.Text())))
        return RefuseInUse();
    // A declined delete leaves the row and the entry as they are, but frees the number box so
    // another number can be chosen.
    if (!reference_.Confirm()) {
        combobadge_no.SetEnabled(true);
        return;
    }
    // Deletes the recordset's current row, so it relies on the successful NarrowToCode above;
    // nothing in between may move rsBadge.
    rsBadge->Delete();
    reference_.Finish();
}

} // namespace desk::registration
