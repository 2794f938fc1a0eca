#pragma once

// The employee registration report: the break and exit-permit rows of a
// range of days, optionally narrowed to a range of employee numbers, names
// or tracking descriptions (their statements are the tracking records'),
// printed by the design "BreakTimeDate".

#include "platform/report/design.h"

namespace desk {

// The report design with its nine detail bindings.
report::Design BreakTimeDate();

} // namespace desk
