/*
 * Turns user interface events into the control's actions. OnUiEvent checks the raw pointers and
 * the event class, then HandleUiEvent chooses the action by control number. Buttons act on a
 * press, while entering and leaving them only moves the tooltip. Calls into the outside libraries
 * and the host go through pointers that may be null, so each is tested before use.
 */
#include "camera/twain/events.h"

#include "camera/common/guarded.h"
#include "camera/twain/download.h"
#include "camera/twain/preview.h"
#include "camera/twain/save_all.h"
#include "camera/twain/status_popup.h"
#include "camera/twain/texts.h"

namespace twain {
namespace {

// For buttons only: control 12 sends an image kind from 1 to 8 in the same field.
constexpr int Enter = 1;
constexpr int Leave = 2;
constexpr int Press = 3;

void HostCall(TwainControl &control, int code)
{
    if (control.hostCallback)
        control.hostCallback(code);
}

// A button's tooltip on entering, hidden on leaving; true when pressed.
bool Button(TwainControl &control, const UiEvent &event, int tooltip)
{
    if (event.Action == Enter)
        ShowTooltip(control, tooltip);
    else if (event.Action == Leave)
        ShowTooltip(control, 0);
    return event.Action == Press;
}

} // namespace

void ShowTooltip(TwainControl &control, int number)
{
    if (!control.calls.UiShowToolTip)
        return;
    // Hiding passes a null text with show 0, so no localized text is loaded for it.
    if (number == 0) {
        control.calls.UiShowToolTip(control.ui, nullptr, 0);
        return;
    }
    char text[LocalizedSize];
    LoadLocalizedText(&control, number, text, 0);
    control.calls.UiShowToolTip(control.ui, text, 1);
}

namespace {

void HandleUiEvent(TwainControl &control, const UiEvent &e)
{
    switch (e.Control) {
    case 1:
        if (Button(control, e, 1)) {
            TakeSnapshot(control, 1);
            ChangeState(control, StateReady);
        }
        break;
    case 2:
        // The order matters: the driver status is read only on a press, and the dialog opens only
        // while the driver reports streaming.
        if (Button(control, e, 2) && ReadDriverStatus(control) == StatusStreaming && control.calls.OpenSettings)
            control.calls.OpenSettings(control.deviceName, control.vidPid, control.locName);
        break;
    case 3:
        if (Button(control, e, 3))
            HostCall(control, HostTransfer);
        break;
    case 4:
        if (Button(control, e, 4))
            HostCall(control, HostTransferAll);
        break;
    case 5:
        if (Button(control, e, 5)) {
            // The preview is told to stop before the host hears of the exit.
            if (control.preview && control.calls.Stop)
                control.calls.Stop(control.preview);
            HostCall(control, HostExit);
        }
        break;
    case 8: OnCameraCheck(control); break;
    case 9:
        if (Button(control, e, 6))
            StartDownload(control);
        break;
    case 10:
        if (Button(control, e, 35)) {
            ChangeState(control, StateBusy);
            // The counters restart only when the save reports success; after a failure they keep
            // their values, and the state returns to ready either way.
            if (SaveAllPictures(control)) {
                control.thumbnailCounter = 0;
                control.clipCount = 0;
            }
            ChangeState(control, StateReady);
        }
        break;
    case 11:
        if (Button(control, e, 8)) {
            ShowTooltip(control, 0);
            if (control.preview && control.calls.Play)
                control.calls.Play(control.preview);
            ShowStatusPopup(control.popup, false);
        }
        break;
    case 12:
        if (e.Action >= 1 && e.Action <= 8) {
            // Stored before the text is loaded, since LoadLocalizedText is handed the control.
            // Kinds 1 to 8 become a last argument of 10 to 17 (kind 3 gives 12), where plain
            // tooltips pass 0.
            control.tooltipIndex = e.Value1;
            control.tooltipTotal = e.Value2;
            if (control.calls.UiShowToolTip) {
                char text[LocalizedSize];
                LoadLocalizedText(&control, 9, text, 9 + e.Action);
                control.calls.UiShowToolTip(control.ui, text, 1);
            }
        }
        break;
    case 13: ShowTooltip(control, 0); break;
    case 14:
        if (e.Action == Press)
            OpenClipViewer(control, e.Value1);
        break;
    default: break;
    }
}

} // namespace

extern "C" void OnUiEvent(UiEvent *event, void *value)
{
    // Tested outside the guard, because the lambda dereferences both pointers.
    if (!event || !value || event->Class != 1)
        return;
    rvcam::common::Guarded([&] { HandleUiEvent(*static_cast<TwainControl *>(value), *event); });
}

} // namespace twain
