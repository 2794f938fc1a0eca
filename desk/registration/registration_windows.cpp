#include "registration_windows.h"

#include "frm_appointment.h"
#include "frm_registration.h"

#include "common/window_catalog.h"

namespace desk {

void RegisterRegistrationWindows()
{
    RegisterWindow<FrmRegistration>(QStringLiteral("FrmRegistration"));
    RegisterWindow<FrmAppointment>(QStringLiteral("FrmAppointment"));
}

} // namespace desk
