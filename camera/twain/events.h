#pragma once

#include "camera/twain/twain_control.h"

namespace twain {

// The user interface's events: buttons, thumbnails, clips and the camera
// check, by control number.
extern "C" void OnUiEvent(UiEvent *event, void *control);

// The tooltip of a message number; number 0 hides it.
void ShowTooltip(TwainControl &control, int number);

} // namespace twain
