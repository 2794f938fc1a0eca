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

// Tab 3 of the registration window, "Department Code": the departments a
// visit goes to. What the frame drives: the controls, the button states of
// the mode word BadgeDeptMode (shared with tab 2), the clearing and the
// navigation switch.
class DepartmentTab {
    FrmRegistration &window_;
    forms::TabPage &page_;

public:
    DepartmentTab(FrmRegistration &window, forms::TabPage &page);

    void initialdept();
    // Sets the fields and buttons from BadgeDeptMode; an entry also locks
    // Exit. Errors show the common box.
    void cmdbuttondept();
    void DeptNavigationDisable();

    // The departments the tab browses; the frame closes it.
    db::Recordset rsDept;

    forms::Frame fraDept{page_, "fraDept", "Department Code Entry"};
    forms::Label lblDeptCode{fraDept, "lblDeptCode", "Department Code:"};
    forms::ComboBox ComboDept_code{fraDept, "ComboDept_code"};
    forms::Label lblDeptDesc{fraDept, "lblDeptDesc", "Description:"};
    forms::TextBox txtdept_desc{fraDept, "txtdept_desc"};
    forms::Label lblDeptDate{fraDept, "lblDeptDate", "Date:"};
    forms::TextBox txtdept_date{fraDept, "txtdept_date"};

    forms::CommandButton CmdNewDept{page_, "CmdNewDept", "New"};
    forms::CommandButton CmdEditDept{page_, "CmdEditDept", "Edit"};
    forms::CommandButton CmdDelDept{page_, "CmdDelDept", "Delete"};
    forms::CommandButton CmdSaveDept{page_, "CmdSaveDept", "Save"};
    forms::CommandButton CmdCancelDept{page_, "CmdCancelDept", "Cancel"};
    forms::CommandButton CmdExitDept{page_, "CmdExitDept", "Exit"};
    forms::Frame fraDeptNavigation{page_, "fraDeptNavigation", "Navigation :"};
    forms::OptionButton DeptOptionOn{fraDeptNavigation, "DeptOptionOn", "On"};
    forms::OptionButton DeptOptionOff{fraDeptNavigation, "DeptOptionOff", "Off"};
    forms::CommandButton CmdTopDept{fraDeptNavigation, "CmdTopDept", "Top"};
    forms::CommandButton CmdPrevDept{fraDeptNavigation, "CmdPrevDept", "Prev"};
    forms::CommandButton CmdNextDept{fraDeptNavigation, "CmdNextDept", "Next"};
    forms::CommandButton CmdEndDept{fraDeptNavigation, "CmdEndDept", "End"};
};

} // namespace desk::registration
