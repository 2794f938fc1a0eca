/*
 * Ties two window names to their classes, so that the catalog can make either window from its name
 * alone.
 */
#include "desk/registration/registration_windows.h"

#include "desk/registration/appointments/frm_appointment.h"
#include "desk/registration/frm_registration.h"

#include "desk/common/window_catalog.h"

namespace desk {

void RegisterRegistrationWindows()
{
    RegisterWindow<FrmRegistration>(QStringLiteral("FrmRegistration"));
    RegisterWindow<FrmAppointment>(QStringLiteral("FrmAppointment"));
}

} // namespace desk
