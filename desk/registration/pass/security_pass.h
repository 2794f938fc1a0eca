#pragma once

#include "platform/report/design.h"

#include <QString>

// The security pass a visitor on site carries: the design "SecurityPass"
// (its rows come from OpenSecurityPassData of the visit records).
namespace desk::registration {

// The design with its bindings set and the site's name as its title.
report::Design SecurityPassDesign(const QString &title);

} // namespace desk::registration
