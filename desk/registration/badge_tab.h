#pragma once

#include "db/recordset.h"
#include "forms/buttons.h"
#include "forms/frame.h"
#include "forms/label.h"
#include "forms/lists.h"
#include "forms/tab_strip.h"
#include "forms/text_box.h"

#include <memory>

namespace desk {
class FrmRegistration;
}

namespace desk::registration {

// Tab 2 of the registration window, "Badge Number": the badges the desk
// issues. What the frame drives: the controls, the button states of the mode
// word BadgeDeptMode (shared with tab 3), the clearing and the navigation
// switch.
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

    // The badges the tab browses; the frame closes and releases it.
    std::unique_ptr<db::Recordset> rsBadge;

    forms::Frame fraBadge{page_, "fraBadge", "Badge Number Entry"};
    forms::Label lblBadgeNo{fraBadge, "lblBadgeNo", "Badge #:"};
    forms::ComboBox combobadge_no{fraBadge, "combobadge_no"};
    forms::Label lblBadgeDesc{fraBadge, "lblBadgeDesc", "Description:"};
    forms::TextBox txtbadge_desc{fraBadge, "txtbadge_desc"};
    forms::Label lblBadgeDate{fraBadge, "lblBadgeDate", "Date:"};
    forms::TextBox txtBadge_date{fraBadge, "txtBadge_date"};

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
};

} // namespace desk::registration
