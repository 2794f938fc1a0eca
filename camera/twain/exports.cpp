// The TWAIN control's exports: C linkage, plain names. Each refuses a null
// handle and arguments out of range, and nothing thrown inside gets past it.

#include <cstdio>

#include "camera/common/guarded.h"
#include "camera/contracts/twain_control.h"
#include "camera/twain/control.h"
#include "camera/twain/preview.h"
#include "camera/twain/status_popup.h"
#include "camera/twain/texts.h"
#include "platform/win32/user_paths.h"

// Default visibility keeps these names in the dynamic symbol table even when the rest is built
// with hidden symbols.
#define RVCAMCT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using twain::TwainControl;

TwainControl *ControlOf(void *h) { return static_cast<TwainControl *>(h); }

// The total is asked for at each call, not cached, so an index is judged against the current
// selection: with two selected, 0 and 1 pass and 2 fails. Without the count call every index is
// refused.
bool SelectedIndex(TwainControl &control, int index)
{
    return index >= 0 && control.calls.UiGetTotalSelected && index < control.calls.UiGetTotalSelected(control.ui);
}

} // namespace

RVCAMCT_EXPORT void *KNTWNCTL_Create(uint32_t, uint32_t hostParameter, int *previewStarted, int interactive)
{
    return rvcam::common::Guarded(static_cast<void *>(nullptr), [&]() -> void * {
        char path[MAX_PATH];
        // The address of this function identifies the module whose path is wanted; without a path
        // no control is created.
        if (win32::ModuleFileNameOf(reinterpret_cast<const void *>(&KNTWNCTL_Create), path, MAX_PATH) == 0)
            return nullptr;
        // The module's instance stands for the module itself.
        HINSTANCE module = reinterpret_cast<HINSTANCE>(&KNTWNCTL_Create);
        return twain::CreateControl(path, module, hostParameter, previewStarted, interactive);
    });
}

RVCAMCT_EXPORT int KNTWNCTL_Destroy(void *h)
{
    if (!h)
        return 0;
    // Gives 1 once DestroyControl has returned, and 0 if it threw.
    return rvcam::common::Guarded(0, [&] {
        twain::DestroyControl(ControlOf(h));
        return 1;
    });
}

RVCAMCT_EXPORT int KNTWNCTL_UIlessCapture(void *h)
{
    if (!h)
        return 0;
    return rvcam::common::Guarded(0, [&] {
        // Set before the snapshot and not cleared here, so KNTWNCTL_TransferProgress keeps the
        // popup hidden from now on. The 1 returned says the attempt was made; TakeSnapshot's own
        // result is not passed on.
        ControlOf(h)->uiless = 1;
        twain::TakeSnapshot(*ControlOf(h), 1);
        return 1;
    });
}

RVCAMCT_EXPORT int KNTWNCTL_SetCallback(void *h, HostCallback callback)
{
    if (!h)
        return 0;
    // A plain assignment cannot throw, so it needs no guard. A null callback is accepted and turns
    // host calls off, as the event code tests it before calling.
    ControlOf(h)->hostCallback = callback;
    return 1;
}

RVCAMCT_EXPORT HWND KNTWNCTL_GetHWnd(void *h)
{
    // The handle must be tested first, since the second test reads through it.
    if (!h || !ControlOf(h)->calls.UiGetWndHandle)
        return nullptr;
    return rvcam::common::Guarded(static_cast<HWND>(nullptr),
                                  [&] { return ControlOf(h)->calls.UiGetWndHandle(ControlOf(h)->ui); });
}

RVCAMCT_EXPORT int KNTWNCTL_Show(void *h, int show)
{
    if (!h || !ControlOf(h)->calls.UiShow)
        return 0;
    return rvcam::common::Guarded(0, [&] { return ControlOf(h)->calls.UiShow(ControlOf(h)->ui, show ? 1 : 0); });
}

RVCAMCT_EXPORT int KNTWNCTL_GetImgDim(void *h, int index, int *width, int *height)
{
    if (!h || !width || !height)
        return 0;
    return rvcam::common::Guarded(0, [&] {
        TwainControl &control = *ControlOf(h);
        // The index is checked before the library sees it, and width and height are left untouched
        // when it is refused.
        if (!SelectedIndex(control, index) || !control.calls.UiGetImgDim)
            return 0;
        return control.calls.UiGetImgDim(control.ui, index, width, height);
    });
}

RVCAMCT_EXPORT HGLOBAL KNTWNCTL_GetDIB(void *h, int index)
{
    if (!h)
        return nullptr;
    return rvcam::common::Guarded(static_cast<HGLOBAL>(nullptr), [&]() -> HGLOBAL {
        TwainControl &control = *ControlOf(h);
        if (!SelectedIndex(control, index) || !control.calls.UiGetDib)
            return nullptr;
        return control.calls.UiGetDib(control.ui, index);
    });
}

RVCAMCT_EXPORT int KNTWNCTL_GetTotalSelectedImg(void *h)
{
    // A result of 0 can mean that nothing is selected or that the library could not be asked.
    if (!h || !ControlOf(h)->calls.UiGetTotalSelected)
        return 0;
    return rvcam::common::Guarded(0, [&] { return ControlOf(h)->calls.UiGetTotalSelected(ControlOf(h)->ui); });
}

RVCAMCT_EXPORT void KNTWNCTL_TransferProgress(void *h, int current, int total, int show)
{
    // Equal values pass, so 5 of 5 and 0 of 0 are accepted while 6 of 5 is ignored.
    if (!h || current < 0 || total < 0 || current > total)
        return;
    rvcam::common::Guarded([&] {
        TwainControl &control = *ControlOf(h);
        // A control used without its interface never shows the popup, whatever the host asks; a
        // call with show 0 hides it and needs no text.
        const bool shown = show && !control.uiless;
        twain::ShowStatusPopup(control.popup, shown);
        if (shown) {
            char title[twain::LocalizedSize];
            twain::LoadLocalizedText(&control, 29, title, 0);
            // The fixed characters take 8 and two non-negative ints at most 10 digits each, 28 in
            // all, so 32 extra bytes hold them beside a full title.
            char text[twain::LocalizedSize + 32];
            std::snprintf(text, sizeof text, "%s ... %d / %d", title, current, total);
            twain::SetStatusPopupText(control.popup, text);
        }
    });
}
