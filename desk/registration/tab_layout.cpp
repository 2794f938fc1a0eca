/*
 * Places a tab's two switch options and its four step buttons at fixed positions, with the buttons
 * disabled.
 */
#include "desk/registration/tab_layout.h"

#include "platform/forms/control.h"

namespace desk::registration {

void PlaceNavigation(forms::Control &on, forms::Control &off, const StepButtons &steps)
{
    // Ends at 840, leaving 60 before the next option at 900.
    on.Move(240, 360, 600, 255);
    off.Move(900, 360, 600, 255);
    LineUp({&steps.top, &steps.prev, &steps.next, &steps.end}, 1680, 300, 960, 900);
    steps.SetEnabled(false);
}

} // namespace desk::registration
