#pragma once

// The small status popup that reports a download's or a transfer's
// progress, and whose one-shot timer starts the download, so that the
// button's event returns before the long transfer begins.

#include "camera/twain/twain_control.h"

namespace twain {

// The popup's picture size: its window takes it when shown.
constexpr int PopupWidth = 380;
constexpr int PopupHeight = 61;
constexpr UINT_PTR PopupTimerId = 1;

// Null when memory is short.
StatusPopup *CreateStatusPopup(HINSTANCE module, int x, int y, PopupTimerCallback callback, TwainControl *argument);
void DestroyStatusPopup(StatusPopup *popup);
void ShowStatusPopup(StatusPopup *popup, bool show);
// At most 255 characters are kept.
void SetStatusPopupText(StatusPopup *popup, const char *text);
// One shot after the given time: an earlier timer of the popup is killed.
void StartStatusPopupTimer(StatusPopup *popup, UINT elapse);

} // namespace twain
