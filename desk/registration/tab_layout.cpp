#include "desk/registration/tab_layout.h"

#include "platform/forms/control.h"

namespace desk::registration {

void PlaceNavigation(forms::Control &on, forms::Control &off, std::initializer_list<forms::Control *> buttons)
{
    on.Move(240, 360, 600, 255);
    off.Move(900, 360, 600, 255);
    LineUp(buttons, 1680, 300, 960, 900);
    for (forms::Control *button : buttons)
        button->SetEnabled(false);
}

} // namespace desk::registration
