#pragma once

// Every subsystem's windows in the catalog: what the program registers
// before the start-up window, and what a tool that makes the program's
// windows registers too.

#include "desk/employees/employee_windows.h"
#include "desk/gate/gate_report_windows.h"
#include "desk/gate/gate_windows.h"
#include "desk/registration/registration_windows.h"
#include "desk/reports/report_windows.h"
#include "desk/shell/shell_windows.h"
#include "desk/visitors/visitor_windows.h"

namespace desk {

inline void RegisterDeskWindows()
{
    RegisterShellWindows();
    RegisterEmployeeWindows();
    RegisterReportWindows();
    RegisterVisitorWindows();
    RegisterGateWindows();
    RegisterGateReportWindows();
    RegisterRegistrationWindows();
}

} // namespace desk
