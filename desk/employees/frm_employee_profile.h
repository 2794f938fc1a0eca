/*
 * Declares the employee window: its controls as public members, which the tests work directly, and
 * its handlers and state as private ones. The handlers share the current mode, the employee cursor
 * and, for New, the people loaded from the directory. Form_Load prepares user, setting and
 * departments; after that the mode is changed through SetMode, which keeps the buttons and fields
 * in step with it.
 */
#pragma once

#include "desk/employees/directory_lookup.h"

#include "desk/base/record_navigation.h"
#include "desk/common/record_buttons.h"
#include "desk/common/record_mode.h"

#include "platform/db/keyed_cursor.h"
#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

#include <optional>

namespace desk::records {
// A forward declaration is enough, as this header only passes the record by reference; code that
// reads its members needs the full definition.
struct EmployeeRecord;
}

namespace desk {

// "Employee Profile": the employees, browsed one by one, added, changed or
// deleted with their break and exit-permit rows. New can fill the name list
// from the directory, whose pick copies a person's details; the
// "Load/Export Utility" frame moves the whole table to and from a
// spreadsheet file in the program's folder.
class FrmEmployeeProfile : public forms::Window {
    Q_OBJECT
public:
    FrmEmployeeProfile();

    // The mode as a word, such as "NEW", "DEL" or "NORMAL".
    QString Mode() const { return ModeWord(mode_); }

    // Members are built in the order they are declared, and each control is handed its parent. A
    // frame must therefore stay above the controls it holds.
    forms::Frame fraTopButton{*this, "fraTopButton", "Employee Profile Entry"};
    forms::CommandButton cmdNew{fraTopButton, "cmdNew", "New"};
    forms::CommandButton cmdEdit{fraTopButton, "cmdEdit", "Edit"};
    forms::CommandButton cmdDelete{fraTopButton, "cmdDelete", "Delete"};
    forms::CommandButton cmdSave{fraTopButton, "cmdSave", "Save"};
    forms::CommandButton cmdCancel{fraTopButton, "cmdCancel", "Cancel"};
    forms::Label lblNavigation{fraTopButton, "lblNavigation", "Navigation :"};
    // A frame inside the top frame; positions of the two options are relative to it, not to the
    // window.
    forms::Frame fraNavigation{fraTopButton, "fraNavigation"};
    forms::OptionButton OptionOff{fraNavigation, "OptionOff", "Off"};
    forms::OptionButton OptionOn{fraNavigation, "OptionOn", "On"};
    forms::CommandButton cmdTop{fraTopButton, "cmdTop", "Top"};
    forms::CommandButton cmdPrevious{fraTopButton, "cmdPrevious", "Prev"};
    forms::CommandButton cmdNext{fraTopButton, "cmdNext", "Next"};
    forms::CommandButton cmdEnd{fraTopButton, "cmdEnd", "End"};
    forms::CommandButton cmdExit{fraTopButton, "cmdExit", "Exit"};

    forms::Frame fraEmployee{*this, "fraEmployee"};
    forms::Label lblEmpNo{fraEmployee, "lblEmpNo", "Emp #:"};
    forms::ComboBox cboEmpNo{fraEmployee, "cboEmpNo"};
    forms::Label lblEmpName{fraEmployee, "lblEmpName", "Emp Name:"};
    forms::ComboBox cboEmpName{fraEmployee, "cboEmpName"};
    forms::Label lblBadgeNo{fraEmployee, "lblBadgeNo", "Badge No:"};
    forms::TextBox txtBadgeNo{fraEmployee, "txtBadgeNo"};
    forms::Label lblDepartment{fraEmployee, "lblDepartment", "Department:"};
    forms::ComboBox cboDepartment{fraEmployee, "cboDepartment"};
    forms::Label lblEmail{fraEmployee, "lblEmail", "Email:"};
    forms::TextBox txtEmail{fraEmployee, "txtEmail"};
    forms::Label lblHP{fraEmployee, "lblHP", "Telephone (H/P):"};
    forms::TextBox txtHP{fraEmployee, "txtHP"};
    forms::Label lblOfficeNo{fraEmployee, "lblOfficeNo", "(Office):"};
    forms::TextBox txtOfficeNo{fraEmployee, "txtOfficeNo"};
    forms::Label lblEmpVehicle{fraEmployee, "lblEmpVehicle", "Emp Vehicle No:"};
    forms::TextBox txtEmpVehicle{fraEmployee, "txtEmpVehicle"};

    forms::Frame fraImportExport{*this, "fraImportExport", "Load/Export Utility"};
    forms::Label Label2{fraImportExport, "Label2",
                        "After export from system database, an excel file name \"employeeExport.xls\" will be "
                        "generated in the application folder."};
    forms::CommandButton cmdExport{fraImportExport, "cmdExport", "Export"};
    forms::Label Label1{fraImportExport, "Label1",
                        "Please make sure that the excel file is place under the application folder and name as "
                        "\"employee.xls\" before import."};
    forms::CommandButton cmdImport{fraImportExport, "cmdImport", "Load"};

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;

private:
    void LayOut();
    void CmdButton();
    void Initial();
    void employeeOpen();
    void navigationDisable();
    // Bundles the four buttons anew on each call, so wiring and enabling treat them as one group
    // and no second copy of the group has to be kept.
    StepButtons Steps() { return {cmdTop, cmdPrevious, cmdNext, cmdEnd}; }
    void LoadDepartments();
    void LoadDirectoryEmployees();
    void SetMode(RecordMode mode);
    // Closes the cursor and forgets the directory's people; it can be called when neither is
    // there.
    void CloseLists();
    void ShowEmployee(const records::EmployeeRecord &employee, bool trimName);

    void cmdNew_Click();
    void EditOrDelete(RecordMode mode);
    void cmdCancel_Click();
    void cmdExit_Click();
    void OptionOn_Click();
    void Step(NavigationStep step);
    void NumberPick();
    void NamePick();
    void cmdSave_Click();
    // The checks and the write of each mode; false when the save stopped.
    // The name and department checks of a save, then the list's.
    bool NameAndDepartmentGiven(const records::EmployeeRecord &typed);
    // Expects trimmed values, as cmdSave_Click prepares them. Database errors are left to that
    // caller, which treats them as a stopped save.
    bool SaveNew(const records::EmployeeRecord &typed);
    bool SaveEdit(const records::EmployeeRecord &typed);
    // Needs only the number, since the other fields play no part in a delete.
    bool SaveDelete(const QString &number);
    // More than a query: when it returns true it has already warned the user and blanked the
    // entry.
    bool ListClosed();
    void cmdExport_Click();
    void cmdImport_Click();

    // Assign it through SetMode; a direct change would leave the controls in the state of the
    // previous mode.
    RecordMode mode_ = RecordMode::Normal;
    // Trimmed on load and used for the rights check before Edit, Delete and import.
    QString userId_;
    // Its on flag decides whether New loads the directory and whether a picked name copies
    // details; an empty server stops the load with a message.
    DirectorySetting directory_;
    // Empty until New has loaded the directory, and again after Cancel, Exit or a completed save.
    std::optional<DirectoryList> people_;
    // Open while browsing or during an entry, and closed by Cancel, Exit, unloading or a completed
    // save. Browsing steps through it, and picking a number narrows it.
    db::KeyedCursor list_;
};

} // namespace desk
