/*
 * Maintains the badge numbers: entering, changing and deleting them. The tab lends its controls
 * and a set of callbacks to reference_, which it shares the general work of a record tab with, and
 * keeps the checks on the number and the three kinds of save for itself. Control runs from
 * StartEntry to the lookup on leaving the number, to the checks on reaching the description, and
 * then to Save, which checks again. The recordset rsBadge may be absent between these steps, since
 * the window drops it when another tab is shown, so the handlers test it before use.
 */
#include "desk/registration/reference/badge_tab.h"

#include "desk/records/badge_records.h"
#include "desk/registration/frm_registration.h"
#include "desk/registration/reference/code_tab_states.h"
#include "desk/registration/tab_support.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/input_filters.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"

namespace desk::registration {

namespace {

const records::CodeTable BadgeTable{QStringLiteral("Badge"), QStringLiteral("badge_no"), QStringLiteral("badge_desc"),
                                    QStringLiteral("badge_date"), QStringLiteral("descriptionbadge")};
const QString InUseText = QStringLiteral(
    "Unable to Delete this Badge Number. Badge Number has been issued to Visitor/Contractor/Vendor.");

} // namespace

// The callbacks read rsBadge at the moment they are called, so they find the current recordset
// even after badgeopen has replaced it. They hold this object's address, so the tab must stay
// where it was built.
BadgeTab::BadgeTab(FrmRegistration &window, forms::TabPage &page)
    : window_(window),
      page_(page),
      reference_(window, window.BadgeDeptMode, Buttons(),
                 {2, QStringLiteral("BD"),
                  QStringLiteral("Search And Badge Entry cannot be performed at the same time!"),
                  QStringLiteral("Please Enter Value to Search!")},
                 CodeTabSteps({[this] { badgeopen(); }, [this] { CloseBadges(); }, [this] { return rsBadge.get(); },
                               [this] { CmdButton(); }, [this] { Initial(); },
                               [this]() -> db::Recordset & { return Badges(); }},
                              BadgeTable, Boxes(), ComboSearch))
{
    SetUpCodeTab(
        reference_, 2,
        {fraBadge, fraBadgeSearch, fraBadgeNavigation, lblBadgeNo, lblBadgeDesc, lblBadgeDate, lblBadgeLetters},
        Boxes(), Buttons(), [this](RecordMode mode) { StartEntry(mode); });
    CmdSaveBadge.Click = [this] { CmdSaveBadge_Click(); };
    combobadge_no.LostFocus = [this] { combobadge_no_LostFocus(); };
    txtbadge_desc.GotFocus = [this] { txtbadge_desc_GotFocus(); };
}

// Filled by position: the order must follow the members of ReferenceTab::Controls, or a button
// would take on another one's part.
ReferenceTab::Controls BadgeTab::Buttons()
{
    return {BadgeOptionOn,  BadgeOptionOff, CmdTopBadge,  CmdPrevBadge, CmdNextBadge,
            CmdEndBadge,    CmdNewBadge,    CmdEditBadge, CmdDelBadge,  CmdSaveBadge,
            CmdCancelBadge, CmdExitBadge,   txtsearchid,  ComboSearch,  cmdSearch};
}

CodeBoxes BadgeTab::Boxes() { return {combobadge_no, txtbadge_desc, txtBadge_date}; }

// Refers to the window's word shared with the department tab, so a change made by either tab shows
// in both.
RecordMode &BadgeTab::Mode() const { return window_.BadgeDeptMode; }

// Makes the recordset on first use but does not open it. A pointer that is set therefore does not
// by itself mean that rows are available; badgeopen does the opening.
db::Recordset &BadgeTab::Badges()
{
    if (!rsBadge)
        rsBadge = std::make_unique<db::Recordset>();
    return *rsBadge;
}

void BadgeTab::CloseBadges() { rsBadge.reset(); }

void BadgeTab::Initial()
{
    combobadge_no.SetText(QString());
    txtbadge_desc.SetText(QString());
    txtBadge_date.SetText(QString());
}

void BadgeTab::CmdButton()
{
    Trapped([&] {
        // This button belongs to the visitor tab, yet it is switched off whenever the badge
        // buttons are set, including at window load.
        window_.tabReg.cmdDeviceReader.SetEnabled(false);
        ApplyCodeTabMode(window_.BadgeDeptMode, Boxes(), Buttons(), false, [this] { Initial(); });
    });
}

void BadgeTab::BadgeNavigationDisable() { reference_.NavigationDisable(); }

void BadgeTab::badgeopen()
{
    // Dropping the old recordset first makes Badges() on the next line create a fresh one, with no
    // narrowing left over from an earlier lookup.
    CloseBadges();
    OpenCodeTable(Badges(), BadgeTable, combobadge_no);
}

void BadgeTab::CmdNewBadge_Click() { StartEntry(RecordMode::New); }

void BadgeTab::StartEntry(RecordMode mode) { StartCodeEntry(reference_, mode, Boxes()); }

void BadgeTab::combobadge_no_LostFocus()
{
    // Left outside an entry only as the entry ends (the box is disabled under
    // the focus): there is nothing to look up.
    if (!IsEntry(Mode()))
        return;
    Trapped([&] {
        // A number with an apostrophe is turned away before it is passed to NarrowToCode.
        if (ContainsText(combobadge_no.Text(), QStringLiteral("'")))
            return Refuse(QStringLiteral("System will not allow ' in the Badge Number!"), combobadge_no);
        // A missing recordset raises an error here, while the description and save handlers end
        // the operation through reference_ instead.
        if (!rsBadge)
            RaiseClosed();
        ShowLookedUpCode(Mode(), NarrowToCode(*rsBadge, BadgeTable, combobadge_no.Text()), *rsBadge, BadgeTable,
                         Boxes());
    });
}

// Reaching the description is the moment the number counts as entered, so it is checked here, well
// before Save. The save routines repeat the decisive checks, because the table may change in
// between.
void BadgeTab::txtbadge_desc_GotFocus()
{
    Trapped([&] {
        if (core::Trim(combobadge_no.Text()).isEmpty())
            return Refuse(QStringLiteral("Badge Number Cannot Be Blank!"), combobadge_no);
        if (Mode() != RecordMode::New && Mode() != RecordMode::Edit && Mode() != RecordMode::Del)
            return;
        if (!rsBadge)
            return reference_.CancelledOperation();
        // The answer is read in opposite ways: a new entry needs the number to be absent, a
        // correction or a deletion needs it to be present.
        const bool found = NarrowToCode(*rsBadge, BadgeTable, combobadge_no.Text());
        if (Mode() == RecordMode::New) {
            if (found)
                Refuse(QStringLiteral("Record already Exist."), combobadge_no);
            return;
        }
        if (!found) {
            // In a deletion the number box may be disabled by now. It is enabled first so that the
            // refusal can send the user back to it.
            if (Mode() == RecordMode::Del)
                combobadge_no.SetEnabled(true);
            return Refuse(QStringLiteral("Record does not Exist."), combobadge_no);
        }
        // Refuses an issued badge before the user gets as far as Save. Other modes skip the query.
        if (Mode() == RecordMode::Del && records::BadgeInUse(DbConnection(), core::Trim(combobadge_no.Text())))
            RefuseCodeInUse(combobadge_no, InUseText);
    });
}

void BadgeTab::CmdSaveBadge_Click()
{
    Trapped([&] {
        switch (Mode()) {
        case RecordMode::New: return SaveNew();
        case RecordMode::Edit: return SaveEdit();
        case RecordMode::Del: return SaveDelete();
        default: return;
        }
    });
}

void BadgeTab::SaveNew()
{
    if (core::Trim(combobadge_no.Text()).isEmpty())
        return Refuse(QStringLiteral("Badge Number Cannot Be Blank!"), combobadge_no);
    if (core::Trim(txtbadge_desc.Text()).isEmpty())
        return Refuse(QStringLiteral("Description Cannot Be Blank!"), txtbadge_desc);
    // Asked before the lookup, so that the time the question stays open does not fall between the
    // duplicate check and the insert.
    if (!Confirm(reference_.Mode()))
        return;
    if (!rsBadge)
        return reference_.CancelledOperation();
    // For a number already stored, say V01, this finds the row and stops before AddNew, so no
    // half-made record is left pending.
    if (NarrowToCode(*rsBadge, BadgeTable, combobadge_no.Text()))
        return Refuse(QStringLiteral("Record already Exist."), combobadge_no);
    rsBadge->AddNew();
    // Another desk may have stored the number since the check.
    if (!StoreCode(*rsBadge, BadgeTable, Boxes()))
        return Refuse(QStringLiteral("Record already Exist."), combobadge_no);
    // Added once the store has succeeded, so a refused duplicate does not appear twice in the
    // list.
    combobadge_no.AddItem(combobadge_no.Text());
    reference_.Finish();
}

void BadgeTab::SaveEdit()
{
    if (core::Trim(txtbadge_desc.Text()).isEmpty())
        return Refuse(QStringLiteral("Description Cannot Be Blank!"), txtbadge_desc);
    if (!rsBadge)
        return reference_.CancelledOperation();
    // Besides testing that the number exists, this narrows the recordset to its row, which is the
    // one StoreCode writes to below. Another lookup must not come between them.
    if (!NarrowToCode(*rsBadge, BadgeTable, combobadge_no.Text()))
        return Refuse(QStringLiteral("Record does not Exist."), combobadge_no);
    if (!Confirm(reference_.Mode()))
        return;
    StoreCode(*rsBadge, BadgeTable, Boxes());
    reference_.Finish();
}

void BadgeTab::SaveDelete()
{
    // BadgeInUse is handed on so that the deletion can ask again: the badge may have been issued
    // since the description box was entered. The recordset goes as a plain pointer and may be
    // null.
    DeleteCode(reference_, rsBadge.get(), BadgeTable, combobadge_no, records::BadgeInUse, InUseText);
}

} // namespace desk::registration
