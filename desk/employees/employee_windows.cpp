/*
 * Fills the window catalog with the employee windows, pairing each class with the name it is made
 * by.
 */
#include "desk/employees/employee_windows.h"

#include "desk/employees/frm_break_time_reg_report.h"
#include "desk/employees/frm_break_time_registration.h"
#include "desk/employees/frm_break_time_registration_auto.h"
#include "desk/employees/frm_break_time_setting.h"
#include "desk/employees/frm_employee_profile.h"

#include "desk/common/window_catalog.h"

namespace desk {

void RegisterEmployeeWindows()
{
    // Each name must equal the window's own Name() letter for letter, down to the small f of
    // frmBreakTimeSetting: the catalog test makes every window by its name and compares the two.
    RegisterWindow<FrmEmployeeProfile>(QStringLiteral("FrmEmployeeProfile"));
    RegisterWindow<FrmBreakTimeRegistration>(QStringLiteral("FrmBreakTimeRegistration"));
    RegisterWindow<FrmBreakTimeRegistrationAuto>(QStringLiteral("FrmBreakTimeRegistrationAuto"));
    RegisterWindow<frmBreakTimeSetting>(QStringLiteral("frmBreakTimeSetting"));
    RegisterWindow<FrmBreakTimeRegReport>(QStringLiteral("FrmBreakTimeRegReport"));
}

} // namespace desk
