#pragma once

#include "db/recordset.h"
#include "forms/buttons.h"
#include "forms/frame.h"
#include "forms/label.h"
#include "forms/lists.h"
#include "forms/tab_strip.h"
#include "forms/text_box.h"

namespace desk {
class FrmRegistration;
}

namespace desk::registration {

// Tab 4 of the registration window, "Black-Listed": persons barred from the
// site. What the frame drives: the controls, the button states of the mode
// word BlackMode, the clearing and the navigation switch.
class BlackListedTab {
    FrmRegistration &window_;
    forms::TabPage &page_;

public:
    BlackListedTab(FrmRegistration &window, forms::TabPage &page);

    // Empties the fields, dates and times the entry now and selects "No".
    void InitialBlack();
    // First locks the recapture button; then sets the fields and buttons
    // from BlackMode ("SEARCH" changes nothing more). Errors show the common box.
    void cmdbuttonBlack();
    void BlackNavigationDisable();

    // The listings the tab browses and looks up; the frame closes both.
    db::Recordset rsBlack;
    db::Recordset rsBlackLookup;

    forms::Frame fraBlack{page_, "fraBlack", "Black-Listed Entry"};
    forms::Label lblBlackId{fraBlack, "lblBlackId", "Identification#:"};
    forms::ComboBox ComboBlack_Id{fraBlack, "ComboBlack_Id"};
    forms::Label lblBlackName{fraBlack, "lblBlackName", "Name:"};
    forms::TextBox TxtBlack_Name{fraBlack, "TxtBlack_Name"};
    forms::Label lblBlackCompany{fraBlack, "lblBlackCompany", "Company:"};
    forms::TextBox TxtBlack_Company{fraBlack, "TxtBlack_Company"};
    forms::Label lblBlackContact{fraBlack, "lblBlackContact", "Contact #:"};
    forms::TextBox TxtBlack_Contact{fraBlack, "TxtBlack_Contact"};
    forms::Label lblBlackAction{fraBlack, "lblBlackAction", "Action:"};
    forms::TextBox txtBlack_action{fraBlack, "txtBlack_action"};
    forms::Label lblBlackDate{fraBlack, "lblBlackDate", "Date:"};
    forms::TextBox txtBlack_Date{fraBlack, "txtBlack_Date"};
    forms::Label lblBlackTime{fraBlack, "lblBlackTime", "Time:"};
    forms::TextBox txtBlack_time{fraBlack, "txtBlack_time"};
    forms::Frame fraYesNo{fraBlack, "fraYesNo", "Released"};
    forms::OptionButton optYes{fraYesNo, "optYes", "Yes"};
    forms::OptionButton optNo{fraYesNo, "optNo", "No"};
    forms::CommandButton CmdBlack_capture{page_, "CmdBlack_capture", "Recapture"};
    forms::Frame fraBlackSearch{page_, "fraBlackSearch", "Searched By:"};
    forms::TextBox TxtBlack_SearchType{fraBlackSearch, "TxtBlack_SearchType"};

    forms::CommandButton CmdNewBlack{page_, "CmdNewBlack", "New"};
    forms::CommandButton CmdEditBlack{page_, "CmdEditBlack", "Edit"};
    forms::CommandButton CmdDelBlack{page_, "CmdDelBlack", "Delete"};
    forms::CommandButton CmdSaveBlack{page_, "CmdSaveBlack", "Save"};
    forms::CommandButton CmdCancelBlack{page_, "CmdCancelBlack", "Cancel"};
    forms::CommandButton CmdExitBlack{page_, "CmdExitBlack", "Exit"};
    forms::Frame fraBlackNavigation{page_, "fraBlackNavigation", "Navigation :"};
    forms::OptionButton BlackOptionOn{fraBlackNavigation, "BlackOptionOn", "On"};
    forms::OptionButton BlackOptionOff{fraBlackNavigation, "BlackOptionOff", "Off"};
    forms::CommandButton CmdTopBlack{fraBlackNavigation, "CmdTopBlack", "Top"};
    forms::CommandButton CmdPrevBlack{fraBlackNavigation, "CmdPrevBlack", "Prev"};
    forms::CommandButton CmdNextBlack{fraBlackNavigation, "CmdNextBlack", "Next"};
    forms::CommandButton CmdEndBlack{fraBlackNavigation, "CmdEndBlack", "End"};
};

} // namespace desk::registration
