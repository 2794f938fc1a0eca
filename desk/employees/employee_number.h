#pragma once

#include <QString>

namespace desk {

// Why Employee Profile could not keep this number, "" when it can: it
// refuses an apostrophe in every mode, so a number with one, taken from
// elsewhere, could be neither edited nor deleted there. (Blanks at either
// end are kept: a stored number with them is exported so and loads back.)
QString EmployeeNumberProblem(const QString &empNo);

// The profile's words for an apostrophe in the number.
inline const QString InvalidEmployeeNumber = QStringLiteral("Invalid character detected!");

} // namespace desk
