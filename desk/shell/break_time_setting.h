#pragma once

#include <QString>

namespace desk {

// How employee breaks are entered: the "Manual" key of section
// "BreakTimeEntryTypeSetting"; "" when missing, "Yes" when the settings file
// cannot be read. The menu opens the manual window only for exactly "Yes".
QString GetEntryTypeMethod();

} // namespace desk

namespace desk {

// The employee tracking window the menu opens for the entry type: the manual
// and bar-code window for exactly "Yes", the time-clock window otherwise.
QString EmployeeTrackingWindow();

} // namespace desk
