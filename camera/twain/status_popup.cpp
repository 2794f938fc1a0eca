/*
 * Keeps a popup's state in one locked global memory block and mirrors it into a view. Text and
 * visibility are written to the record first, then the view is refreshed from it. The record's own
 * address serves as the window handle for the timer calls, which lets the timer handler get back
 * to its popup without a lookup.
 */
#include "camera/twain/status_popup.h"

#include <cstdio>

#include "camera/twain/status_popup_view.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/window_timers.h"

namespace twain {
namespace {

// The popup stands for its own window: its record is what the timer names.
HWND WindowOf(StatusPopup *popup) { return reinterpret_cast<HWND>(popup); }

void OnTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    // A window timer repeats until killed, so killing it here makes it one-shot. The field is
    // cleared before the callback, so a timer the callback starts keeps its id.
    win32::KillTimer(window, id);
    StatusPopup *popup = reinterpret_cast<StatusPopup *>(window);
    popup->timer = 0;
    if (popup->timerCallback)
        popup->timerCallback(popup->argument);
}

} // namespace

StatusPopup *CreateStatusPopup(HINSTANCE module, int x, int y, PopupTimerCallback callback, TwainControl *argument)
{
    // GHND zeroes the block, so text, timer and shown start empty; the lock is held until
    // destruction because callers keep the raw pointer.
    HGLOBAL block = win32::GlobalAlloc(win32::GHND, sizeof(StatusPopup));
    if (!block)
        return nullptr;
    auto *popup = static_cast<StatusPopup *>(win32::GlobalLock(block));
    popup->block = block;
    popup->module = module;
    popup->width = PopupWidth;
    popup->height = PopupHeight;
    popup->x = x;
    popup->y = y;
    popup->timerCallback = callback;
    popup->argument = argument;
    popup->view = CreatePopupView(PopupWidth, PopupHeight);
    return popup;
}

void DestroyStatusPopup(StatusPopup *popup)
{
    if (!popup)
        return;
    if (popup->timer)
        win32::KillTimer(WindowOf(popup), popup->timer);
    DestroyPopupView(popup->view);
    // Copied out first, since the record lies inside the block being released.
    HGLOBAL block = popup->block;
    win32::GlobalUnlock(block);
    win32::GlobalFree(block);
}

void ShowStatusPopup(StatusPopup *popup, bool show)
{
    if (!popup)
        return;
    if (!show)
        popup->text[0] = '\0';
    popup->shown = show ? 1 : 0;
    UpdatePopupView(popup->view, *popup);
}

void SetStatusPopupText(StatusPopup *popup, const char *text)
{
    if (popup) {
        std::snprintf(popup->text, sizeof popup->text, "%s", text ? text : "");
        UpdatePopupView(popup->view, *popup);
    }
}

void StartStatusPopupTimer(StatusPopup *popup, UINT elapse)
{
    if (!popup)
        return;
    if (popup->timer)
        win32::KillTimer(WindowOf(popup), popup->timer);
    popup->timer = win32::SetTimer(WindowOf(popup), PopupTimerId, elapse, OnTimer);
}

} // namespace twain
