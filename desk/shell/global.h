#pragma once

// The shared state of the desk program. Everything here lives for the whole
// run, starts empty and is touched only from the window thread.

#include <QString>

namespace db {
class Connection;
}

namespace desk::global {

// The one database connection of the program, created on first use and
// opened by the start-up window.
db::Connection &DbConnection();
// Closes and destroys the connection; the next DbConnection() makes a new one.
void ReleaseConnection();

// The id typed at the login box; while someone is logged in, theirs.
inline QString CurrentUserId;
// "1" or "2" while someone is logged in; "" after logout.
inline QString CurrentUserLevel;
// Answer of the last confirmation box, tested within the handler that asked.
inline short MsgBoxAnswer = 0;
// Scratch text of the statement being built, used within one procedure.
inline QString SqlText;

// The appointment picked in the appointment picker.
inline QString AppointmentName;
inline QString AppointmentCompany;
inline QString AppointmentContact;
inline QString AppointmentPurpose;

} // namespace desk::global
