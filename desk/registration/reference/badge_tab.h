#pragma once

#include "desk/registration/reference/reference_tab.h"

#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/text_box.h"

#include <memory>

namespace desk {
class FrmRegistration;
}

namespace desk::registration {

struct CodeBoxes;

// Tab 2 of the registration window, "Badge Number": the badges the desk
// hands out, one pool for visitors and vehicles. The record tab pattern
// (reference_tab.h) with the badge's own lookup, checks and saves; a badge
// is deleted only when no visit
// and no vehicle inside has held it.
class BadgeTab {
    FrmRegistration &window_;
    forms::TabPage &page_;

public:
    BadgeTab(FrmRegistration &window, forms::TabPage &page);

    void Initial();
    // Sets the fields and buttons from BadgeDeptMode; it first disables the
    // Visitor Registration tab's Device Reader, whatever the mode. Errors
    // show the common box.
    void CmdButton();
    void BadgeNavigationDisable();
    void badgeopen();

    // Handlers the tests call by name.
    void CmdNewBadge_Click();
    void StartEntry(RecordMode mode);
    void combobadge_no_LostFocus();
    void txtbadge_desc_GotFocus();
    void CmdSaveBadge_Click();

    // The badges the tab browses; the frame closes and releases it.
    std::unique_ptr<db::Recordset> rsBadge;

    forms::Frame fraBadge{page_, "fraBadge", "Badge Number Entry"};
    forms::Label lblBadgeNo{fraBadge, "lblBadgeNo", "Badge Number: "};
    forms::ComboBox combobadge_no{fraBadge, "combobadge_no"};
    forms::Label lblBadgeDesc{fraBadge, "lblBadgeDesc", "Description:"};
    forms::TextBox txtbadge_desc{fraBadge, "txtbadge_desc"};
    forms::Label lblBadgeDate{fraBadge, "lblBadgeDate", "Date Created:"};
    forms::TextBox txtBadge_date{fraBadge, "txtBadge_date"};

    forms::Frame fraBadgeSearch{page_, "fraBadgeSearch", "Searched By:"};
    forms::TextBox txtsearchid{fraBadgeSearch, "txtsearchid"};
    forms::Label lblBadgeLetters{fraBadgeSearch, "lblBadgeLetters", "[B]adge Number      [D]escription "};
    forms::ComboBox ComboSearch{fraBadgeSearch, "ComboSearch"};
    forms::CommandButton cmdSearch{fraBadgeSearch, "cmdSearch", "Search"};

    forms::CommandButton CmdNewBadge{page_, "CmdNewBadge", "New"};
    forms::CommandButton CmdEditBadge{page_, "CmdEditBadge", "Edit"};
    forms::CommandButton CmdDelBadge{page_, "CmdDelBadge", "Delete"};
    forms::CommandButton CmdSaveBadge{page_, "CmdSaveBadge", "Save"};
    forms::CommandButton CmdCancelBadge{page_, "CmdCancelBadge", "Cancel"};
    forms::CommandButton CmdExitBadge{page_, "CmdExitBadge", "Exit"};
    forms::Frame fraBadgeNavigation{page_, "fraBadgeNavigation", "Navigation :"};
    forms::OptionButton BadgeOptionOn{fraBadgeNavigation, "BadgeOptionOn", "On"};
    forms::OptionButton BadgeOptionOff{fraBadgeNavigation, "BadgeOptionOff", "Off"};
    forms::CommandButton CmdTopBadge{fraBadgeNavigation, "CmdTopBadge", "Top"};
    forms::CommandButton CmdPrevBadge{fraBadgeNavigation, "CmdPrevBadge", "Prev"};
    forms::CommandButton CmdNextBadge{fraBadgeNavigation, "CmdNextBadge", "Next"};
    forms::CommandButton CmdEndBadge{fraBadgeNavigation, "CmdEndBadge", "End"};

private:
    RecordMode &Mode() const;
    ReferenceTab::Controls Buttons();
    CodeBoxes Boxes();
    db::Recordset &Badges();
    void CloseBadges();
    void SaveNew();
    void SaveEdit();
    void SaveDelete();

    ReferenceTab reference_;
};

} // namespace desk::registration
