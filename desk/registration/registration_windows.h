#pragma once

namespace desk {

// Puts the registration desk's windows in the window catalog: the
// registration window "FrmRegistration" and the appointment picker
// "FrmAppointment".
void RegisterRegistrationWindows();

} // namespace desk
