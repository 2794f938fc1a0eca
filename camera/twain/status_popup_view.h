#pragma once

// The status popup's window: a borderless topmost picture with the status
// text on it, repainted at once when the text changes (the transfer that
// changes it blocks the window thread). Made only where the process has a
// widget application.

namespace twain {

struct StatusPopup;

void *CreatePopupView(int width, int height);
void DestroyPopupView(void *view);
void UpdatePopupView(void *view, const StatusPopup &popup);

} // namespace twain
