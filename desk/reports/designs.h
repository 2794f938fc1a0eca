#pragma once

// The report designs of the report option windows, by name: the badge and
// department listings, the appointment, black-list and registration
// listings, and the summary.

#include "platform/report/design.h"

#include <QString>
#include <QStringList>

namespace desk::reports {

// A new instance of the design of that name (any letter case), its text
// boxes not yet bound to columns. Raises core::RuntimeError
// report::errors::SubscriptOutOfRange for a name no design has.
report::Design MakeDesign(const QString &name);

// Every design's name.
QStringList DesignNames();

// Builders, one family a file.
report::Design ListingDesign(const QString &name);      // BadgeNumber, BadgeDesc, DeptAll, DeptDesc
report::Design AppointmentDesign(const QString &name);  // AppName, AppCompany, AppDate
report::Design BlackListDesign(const QString &name);    // BlackIdN ... BlackDate
report::Design RegistrationDesign(const QString &name); // RegIdIn ... RegDateIn
report::Design SummaryDesign();

// The names of each family's designs, as the builders above take them.
QStringList ListingDesignNames();
QStringList AppointmentDesignNames();
QStringList BlackListDesignNames();
QStringList RegistrationDesignNames();

} // namespace desk::reports
