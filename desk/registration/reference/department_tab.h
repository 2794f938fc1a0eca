#pragma once

#include "desk/registration/reference/reference_tab.h"

#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/text_box.h"

namespace desk {
class FrmRegistration;
}

namespace desk::registration {

struct CodeBoxes;

// Tab 3 of the registration window, "Department Code": the departments a
// visit goes to. The twin of the Badge Number tab on the record tab pattern
// (reference_tab.h): Exit is locked during an entry, a new code is found free before the confirmation, an apostrophe in
// the code is refused at each of its three checks, and a code named by a
// visit is never deleted.
class DepartmentTab {
    FrmRegistration &window_;
    forms::TabPage &page_;

public:
    DepartmentTab(FrmRegistration &window, forms::TabPage &page);

    void initialdept();
    // Sets the fields and buttons from BadgeDeptMode; an entry also locks
    // Exit. Errors show the common box.
    void Cmdbuttondept();
    void DeptNavigationDisable();
    void Deptopen();

    // Handlers the tests call by name.
    void CmdNewDept_Click();
    void StartEntry(RecordMode mode);
    void CmdCancelDept_Click();
    void ComboDept_code_LostFocus();
    void txtdept_desc_GotFocus();
    void CmdSaveDept_Click();

    // The departments the tab browses; the frame closes it.
    db::Recordset rsDept;

    forms::Frame fraDept{page_, "fraDept", "Department Code Entry"};
    forms::Label lblDeptCode{fraDept, "lblDeptCode", "Department Code:"};
    forms::ComboBox ComboDept_code{fraDept, "ComboDept_code"};
    forms::Label lblDeptDesc{fraDept, "lblDeptDesc", "Description:"};
    forms::TextBox txtdept_desc{fraDept, "txtdept_desc"};
    forms::Label lblDeptDate{fraDept, "lblDeptDate", "Date Created:"};
    forms::TextBox txtdept_date{fraDept, "txtdept_date"};

    forms::Frame fraDeptSearch{page_, "fraDeptSearch", "Searched By:"};
    forms::TextBox TxtSearhIdDept{fraDeptSearch, "TxtSearhIdDept"};
    forms::Label lblDeptLetters{fraDeptSearch, "lblDeptLetters", "De[P]artment Code         [D]escription "};
    forms::ComboBox ComboSearchDept{fraDeptSearch, "ComboSearchDept"};
    forms::CommandButton CmdSearchD{fraDeptSearch, "CmdSearchD", "Search"};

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

private:
    RecordMode &Mode() const;
    ReferenceTab::Controls Buttons();
    CodeBoxes Boxes();
    void CloseDepartments();
    bool RefuseCode();
    void SaveNew();
    void SaveEdit();
    void SaveDelete();

    ReferenceTab reference_;
};

} // namespace desk::registration
