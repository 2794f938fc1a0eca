/*
 * Lays out the department page and hands its button logic to the shared code-tab function.
 * BadgeDeptMode must be set before cmdbuttondept is called, which passes the controls and
 * initialdept as the clearing step.
 */
#include "department_tab.h"

#include "code_tab_states.h"
#include "frm_registration.h"
#include "tab_layout.h"

#include "core/runtime_error.h"
#include "forms/msgbox.h"

namespace desk::registration {

DepartmentTab::DepartmentTab(FrmRegistration &window, forms::TabPage &page) : window_(window), page_(page)
{
    fraDept.Move(120, 480, 7000, 1620);
    StackRows(
        {{lblDeptCode, ComboDept_code, 2000}, {lblDeptDesc, txtdept_desc, 4000}, {lblDeptDate, txtdept_date, 1800}},
        120, 1560, 1740, 300, 420);
    LineUp({&CmdNewDept, &CmdEditDept, &CmdDelDept, &CmdSaveDept, &CmdCancelDept, &CmdExitDept}, 120, 2340, 1200);
    fraDeptNavigation.Move(120, 2880, NavigationWidth, NavigationHeight);
    PlaceNavigation(DeptOptionOn, DeptOptionOff, {&CmdTopDept, &CmdPrevDept, &CmdNextDept, &CmdEndDept});
    DeptOptionOff.Click = [this] { DeptNavigationDisable(); };
}

// The date is emptied too, not set to today, so whoever starts a new entry has to fill it.
void DepartmentTab::initialdept()
{
    ComboDept_code.SetText(QString());
    txtdept_desc.SetText(QString());
    txtdept_date.SetText(QString());
}

void DepartmentTab::cmdbuttondept()
{
    try {
        // The controls are matched to CodeTabControls by position and all bind as plain controls,
        // so two swapped names would still compile and lock the wrong ones.
        ApplyCodeTabMode(window_.BadgeDeptMode,
                         {ComboDept_code, txtdept_desc, txtdept_date, CmdSaveDept, CmdCancelDept, CmdNewDept,
                          CmdEditDept, CmdDelDept, CmdExitDept},
                         true, [this] { initialdept(); });
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
    }
}

void DepartmentTab::DeptNavigationDisable()
{
    for (forms::CommandButton *b : {&CmdTopDept, &CmdPrevDept, &CmdNextDept, &CmdEndDept})
        b->SetEnabled(false);
}

} // namespace desk::registration
