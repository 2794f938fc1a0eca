/*
 * Runs the department tab on top of the shared code tab functions, adding its own checks and
 * messages. In an entry, leaving the code box looks the code up, entering the description checks
 * it, and Save checks again before it confirms, writes and finishes. Browse, search and entries
 * share the one recordset rsDept, so a search reopens it with the search query and a lookup leaves
 * it filtered to the code. What a handler does depends on the window's BadgeDeptMode, and the
 * handlers of an entry test that rsDept is open before they use it.
 */
#include "desk/registration/reference/department_tab.h"

#include "desk/records/department_records.h"
#include "desk/registration/frm_registration.h"
#include "desk/registration/reference/code_tab_states.h"
#include "desk/registration/tab_support.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/input_filters.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"

namespace desk::registration {

namespace {

// descdept is the computed column of the search query; it fills the search list by description and
// is matched when a value ends in ")".
const records::CodeTable DeptTable{QStringLiteral("Department"), QStringLiteral("dept_code"),
                                   QStringLiteral("dept_desc"), QStringLiteral("dept_date"),
                                   QStringLiteral("descdept")};
const QString InUseText = QStringLiteral(
    "Unable to Delete this Department Code. Department Code has been used in Registration.");

} // namespace

// The steps capture this and call the tab's methods later, so they see the recordset and the mode
// as they are at that moment. Both the browse and the search are given rsDept: OpenCodeSearch
// closes the rows being browsed and opens its own in their place.
DepartmentTab::DepartmentTab(FrmRegistration &window, forms::TabPage &page)
    : window_(window),
      page_(page),
      reference_(window, window.BadgeDeptMode, Buttons(),
                 {3, QStringLiteral("PD"),
                  QStringLiteral("Search And Department Entry cannot be performed at the same time!"),
                  QStringLiteral("Please Enter Value!")},
                 CodeTabSteps({[this] { Deptopen(); }, [this] { CloseDepartments(); }, [this] { return &rsDept; },
                               [this] { Cmdbuttondept(); }, [this] { initialdept(); },
                               [this]() -> db::Recordset & { return rsDept; }},
                              DeptTable, Boxes(), ComboSearchDept))
{
    SetUpCodeTab(reference_, 3,
                 {fraDept, fraDeptSearch, fraDeptNavigation, lblDeptCode, lblDeptDesc, lblDeptDate, lblDeptLetters},
                 Boxes(), Buttons(), [this](RecordMode mode) { StartEntry(mode); });
    CmdCancelDept.Click = [this] { CmdCancelDept_Click(); };
    CmdSaveDept.Click = [this] { CmdSaveDept_Click(); };
    ComboDept_code.LostFocus = [this] { ComboDept_code_LostFocus(); };
    txtdept_desc.GotFocus = [this] { txtdept_desc_GotFocus(); };
}

ReferenceTab::Controls DepartmentTab::Buttons()
{
    return {DeptOptionOn,  DeptOptionOff, CmdTopDept,     CmdPrevDept,     CmdNextDept,
            CmdEndDept,    CmdNewDept,    CmdEditDept,    CmdDelDept,      CmdSaveDept,
            CmdCancelDept, CmdExitDept,   TxtSearhIdDept, ComboSearchDept, CmdSearchD};
}

CodeBoxes DepartmentTab::Boxes() { return {ComboDept_code, txtdept_desc, txtdept_date}; }

// Can be const and still hand out a changeable mode, because the mode belongs to the window and
// not to the tab.
RecordMode &DepartmentTab::Mode() const { return window_.BadgeDeptMode; }

void DepartmentTab::CloseDepartments()
{
    if (rsDept.IsOpen())
        rsDept.Close();
}

void DepartmentTab::initialdept()
{
    ComboDept_code.SetText(QString());
    txtdept_desc.SetText(QString());
    txtdept_date.SetText(QString());
}

// The true locks Exit during an entry, which leaves Save and Cancel as the buttons that end it.
void DepartmentTab::Cmdbuttondept()
{
    Trapped([&] { ApplyCodeTabMode(window_.BadgeDeptMode, Boxes(), Buttons(), true, [this] { initialdept(); }); });
}

void DepartmentTab::DeptNavigationDisable() { reference_.NavigationDisable(); }

void DepartmentTab::Deptopen() { OpenCodeTable(rsDept, DeptTable, ComboDept_code); }

void DepartmentTab::CmdNewDept_Click() { StartEntry(RecordMode::New); }

void DepartmentTab::StartEntry(RecordMode mode) { StartCodeEntry(reference_, mode, Boxes()); }

void DepartmentTab::CmdCancelDept_Click()
{
    reference_.Cancel();
    // Empties the list of codes along with the text; the next Deptopen fills it again.
    ComboDept_code.Clear();
}

// True (after the refusal) when the code holds an apostrophe.
bool DepartmentTab::RefuseCode()
{
    // On true the user has already been told, so a caller only has to return. A code such as O'B1
    // is turned down here before it reaches a filter or a row.
    if (!ContainsText(ComboDept_code.Text(), QStringLiteral("'")))
        return false;
    Refuse(QStringLiteral("System will not allow ' in the department code!"), ComboDept_code);
    return true;
}

void DepartmentTab::ComboDept_code_LostFocus()
{
    // Left outside an entry only as the entry ends (the box is disabled under
    // the focus): there is nothing to look up.
    if (!IsEntry(Mode()))
        return;
    Trapped([&] {
        // Tested here because NarrowToCode raises an error on a closed recordset; this way the
        // entry ends as a cancelled operation instead.
        if (!rsDept.IsOpen())
            return reference_.CancelledOperation();
        if (RefuseCode())
            return;
        // The lookup runs in New as well, but its result is used only by Edit and Delete. rsDept
        // is passed by reference, so ShowLookedUpCode reads it after the filter has been set and
        // finds the matching row current.
        ShowLookedUpCode(Mode(), NarrowToCode(rsDept, DeptTable, ComboDept_code.Text()), rsDept, DeptTable, Boxes());
    });
}

// Its errors are passed over: the checks at Save stand in for it.
void DepartmentTab::txtdept_desc_GotFocus()
{
    PassOver([this] {
        if (RefuseCode())
            return;
        if (core::Trim(ComboDept_code.Text()).isEmpty())
            return Refuse(QStringLiteral("Department Code Cannot Be Blank!"), ComboDept_code);
        if (!rsDept.IsOpen())
            return reference_.CancelledOperation();
        if (Mode() == RecordMode::New) {
            // A new code must be free, so here a row found is the refusal and no row lets the user
            // go on to the description.
            if (NarrowToCode(rsDept, DeptTable, ComboDept_code.Text()))
                Refuse(QStringLiteral("Record already Exist."), ComboDept_code);
            return;
        }
        if (Mode() != RecordMode::Edit && Mode() != RecordMode::Del)
            return;
        if (NarrowToCode(rsDept, DeptTable, ComboDept_code.Text())) {
            ShowCodeDetails(rsDept, DeptTable, Boxes());
        } else {
            if (Mode() == RecordMode::Del)
                ComboDept_code.SetEnabled(true);
            Refuse(QStringLiteral("Record does not Exist."), ComboDept_code);
        }
        if (Mode() != RecordMode::Del)
            return;
        if (records::DepartmentUsed(DbConnection(), core::Trim(ComboDept_code.Text())))
            RefuseCodeInUse(ComboDept_code, InUseText);
        else
            SetEnabledStates({{&ComboDept_code, false}, {&txtdept_desc, false}, {&txtdept_date, false}}, nullptr);
    });
}

void DepartmentTab::CmdSaveDept_Click()
{
    Trapped([&] {
        if (RefuseCode())
            return;
        if (core::Trim(ComboDept_code.Text()).isEmpty()) {
            // The focus on Save may have locked the code in a deletion; it has to be open again
            // before the user is sent back to it.
            if (Mode() == RecordMode::Del)
                ComboDept_code.SetEnabled(true);
            return Refuse(QStringLiteral("Department Code Cannot Be Blank!"), ComboDept_code);
        }
        // The three saves have no error handling of their own: what they raise ends in the Trapped
        // around this switch, before Finish is reached. In an idle mode Save does nothing.
        switch (Mode()) {
        case RecordMode::New: return SaveNew();
        case RecordMode::Edit: return SaveEdit();
        case RecordMode::Del: return SaveDelete();
        default: return;
        }
    });
}

// Unlike the badge's, the code is found free before the confirmation.
void DepartmentTab::SaveNew()
{
    if (core::Trim(txtdept_desc.Text()).isEmpty())
        return Refuse(QStringLiteral("Description Cannot Be Blank!"), txtdept_desc);
    if (!rsDept.IsOpen())
        return reference_.CancelledOperation();
    if (NarrowToCode(rsDept, DeptTable, ComboDept_code.Text()))
        return Refuse(QStringLiteral("Record already Exist."), ComboDept_code);
    if (!Confirm(reference_.Mode()))
        return;
    // Added only after the confirmation, so a "No" leaves no half-made row in rsDept.
    rsDept.AddNew();
    // The check above cannot see what another desk stores while the user confirms. If two desks
    // both find D07 free and the other stores it first, StoreCode returns false here, the user
    // gets the same refusal, and the entry stays open because Finish is skipped.
    if (!StoreCode(rsDept, DeptTable, Boxes()))
        return Refuse(QStringLiteral("Record already Exist."), ComboDept_code);
    reference_.Finish();
}

void DepartmentTab::SaveEdit()
{
    if (!rsDept.IsOpen())
        return reference_.CancelledOperation();
    if (core::Trim(txtdept_desc.Text()).isEmpty())
        return Refuse(QStringLiteral("Description Cannot Be Blank!"), txtdept_desc);
    // Besides proving that the code exists, this makes its row current, and StoreCode writes into
    // the current row. Nothing may move rsDept between here and the store.
    if (!NarrowToCode(rsDept, DeptTable, ComboDept_code.Text()))
        return Refuse(QStringLiteral("Record does not Exist."), ComboDept_code);
    if (!Confirm(reference_.Mode()))
        return;
    StoreCode(rsDept, DeptTable, Boxes());
    reference_.Finish();
}

void DepartmentTab::SaveDelete()
{
    // A closed rsDept is handed over as null, which DeleteCode takes as a cancelled operation; the
    // closed recordset itself would make NarrowToCode raise an error.
    DeleteCode(reference_, rsDept.IsOpen() ? &rsDept : nullptr, DeptTable, ComboDept_code, records::DepartmentUsed,
               InUseText);
}

} // namespace desk::registration
