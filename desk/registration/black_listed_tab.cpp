/*
 * Lays out the black-list page and switches its controls between entry and idle. The constructor
 * places the controls once and wires the Off option; after that the window's BlackMode drives the
 * page. Set BlackMode first, then call cmdbuttonBlack, which looks the mode up in States and
 * enables or locks each group of controls. For an entry it also runs InitialBlack, so the fields
 * start empty and carry the current moment.
 */
#include "black_listed_tab.h"

#include "frm_registration.h"
#include "tab_layout.h"

#include "common/record_mode.h"

#include "core/clock.h"
#include "core/datetime_format.h"
#include "core/runtime_error.h"
#include "forms/msgbox.h"

namespace desk::registration {

namespace {

// entry is true while a record is being keyed: it opens the fields, Save and Cancel, and its
// opposite opens New, Edit and Delete.
struct BlackStates {
    bool entry;
};

// "SEARCH" is in neither group: the fields and buttons stay as they are.
const ModeTable<BlackStates> States{
    {{RecordMode::New, RecordMode::Edit, RecordMode::Del}, {true}},
    {{RecordMode::Cancel, RecordMode::Save, RecordMode::Normal}, {false}},
};

} // namespace

BlackListedTab::BlackListedTab(FrmRegistration &window, forms::TabPage &page) : window_(window), page_(page)
{
    fraBlack.Move(120, 480, 7000, 3420);
    StackRows({{lblBlackId, ComboBlack_Id, 2400},
               {lblBlackName, TxtBlack_Name, 4000},
               {lblBlackCompany, TxtBlack_Company, 4000},
               {lblBlackContact, TxtBlack_Contact, 2400},
               {lblBlackAction, txtBlack_action, 4000},
               {lblBlackDate, txtBlack_Date, 1800},
               {lblBlackTime, txtBlack_time, 1800}},
              120, 1560, 1740, 300, 420);
    fraYesNo.Move(4020, 2400, 1800, 900);
    optYes.Move(120, 270, 1500, 255);
    optNo.Move(120, 570, 1500, 255);
    CmdBlack_capture.Move(7320, 3420, 1500, ButtonHeight);
    fraBlackSearch.Move(7320, 480, 4200, 780);
    TxtBlack_SearchType.Move(120, 300, 600, RowHeight);
    LineUp({&CmdNewBlack, &CmdEditBlack, &CmdDelBlack, &CmdSaveBlack, &CmdCancelBlack, &CmdExitBlack}, 120, 4140, 1200);
    fraBlackNavigation.Move(120, 4680, NavigationWidth, NavigationHeight);
    PlaceNavigation(BlackOptionOn, BlackOptionOff, {&CmdTopBlack, &CmdPrevBlack, &CmdNextBlack, &CmdEndBlack});
    // The handler keeps this, so the tab has to stay at one address for as long as the button can
    // be clicked.
    BlackOptionOff.Click = [this] { BlackNavigationDisable(); };
    txtBlack_Date.SetEnabled(false);
    txtBlack_time.SetEnabled(false);
}

void BlackListedTab::InitialBlack()
{
    ComboBlack_Id.SetText(QString());
    for (forms::TextBox *box :
         {&TxtBlack_Name, &TxtBlack_Company, &TxtBlack_Contact, &txtBlack_action, &TxtBlack_SearchType})
        box->SetText(QString());
    // One reading of the clock serves both boxes; two readings around midnight could pair the old
    // day with a time of the new one.
    const QDateTime now = core::Now();
    txtBlack_Date.SetText(core::FormatDayMonthYear(now.date()));
    txtBlack_time.SetText(core::FormatHourMinuteAmPm(now.time()));
    optNo.SetValue(true);
}

void BlackListedTab::cmdbuttonBlack()
{
    try {
        // Stands ahead of the lookup so that the early return for a mode without states cannot
        // skip it.
        CmdBlack_capture.SetEnabled(false);
        const BlackStates *s = States.Find(window_.BlackMode);
        if (!s)
            return;
        // The list type is spelled out because the pointers are of different control classes, from
        // which a plain braced list could not deduce one type.
        for (forms::Control *field : std::initializer_list<forms::Control *>{
                 &ComboBlack_Id, &TxtBlack_Name, &TxtBlack_Company, &TxtBlack_Contact, &fraYesNo, &txtBlack_action})
            field->SetEnabled(s->entry);
        if (s->entry) {
            txtBlack_Date.SetEnabled(false);
            txtBlack_time.SetEnabled(false);
        }
        CmdSaveBlack.SetEnabled(s->entry);
        CmdCancelBlack.SetEnabled(s->entry);
        for (forms::CommandButton *b : {&CmdNewBlack, &CmdEditBlack, &CmdDelBlack})
            b->SetEnabled(!s->entry);
        // Edit and Del come through here too, so a caller that wants to show a stored record must
        // fill the fields after this call, not before it.
        if (s->entry) {
            ComboBlack_Id.SetFocus();
            InitialBlack();
        }
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
    }
}

void BlackListedTab::BlackNavigationDisable()
{
    for (forms::CommandButton *b : {&CmdTopBlack, &CmdPrevBlack, &CmdNextBlack, &CmdEndBlack})
        b->SetEnabled(false);
}

} // namespace desk::registration
