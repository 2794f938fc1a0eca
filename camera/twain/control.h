#pragma once

// Making and ending a control.

#include "camera/twain/twain_control.h"

namespace twain {

// The control of the module at modulePath (a user-mode path), or null. The
// preview-started int is 0, or 1 once the preview runs.
TwainControl *CreateControl(const char *modulePath, HINSTANCE module, uint32_t hostParameter, int *previewStarted,
                            int interactive);
void DestroyControl(TwainControl *control);

} // namespace twain
