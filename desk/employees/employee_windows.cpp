#include "employee_windows.h"

#include "frm_break_time_reg_report.h"
#include "frm_break_time_registration.h"
#include "frm_break_time_registration_auto.h"
#include "frm_break_time_setting.h"
#include "frm_employee_profile.h"

#include "common/window_catalog.h"

namespace desk {

void RegisterEmployeeWindows()
{
    RegisterWindow<FrmEmployeeProfile>(QStringLiteral("FrmEmployeeProfile"));
    RegisterWindow<FrmBreakTimeRegistration>(QStringLiteral("FrmBreakTimeRegistration"));
    RegisterWindow<FrmBreakTimeRegistrationAuto>(QStringLiteral("FrmBreakTimeRegistrationAuto"));
    RegisterWindow<frmBreakTimeSetting>(QStringLiteral("frmBreakTimeSetting"));
    RegisterWindow<FrmBreakTimeRegReport>(QStringLiteral("FrmBreakTimeRegReport"));
}

} // namespace desk
