#pragma once

#include "desk/common/field_rows.h"
#include "desk/common/record_buttons.h"

namespace forms {
class Control;
}

// Placement of the tabs of the registration window, in twips, beyond the
// desk's field rows and button lines.
namespace desk::registration {

// The navigation frame: its switch and four buttons, under the frame's title.
inline constexpr int NavigationWidth = 5640;
inline constexpr int NavigationHeight = 780;

// The navigation switch and its four buttons inside their frame, and the
// buttons disabled, as every tab starts.
void PlaceNavigation(forms::Control &on, forms::Control &off, const StepButtons &steps);

} // namespace desk::registration
