/*
 * Loads seven libraries and fills the control's call table by export name, then frees them again.
 * BindOutside keeps each module handle in its own slot of modules, and ReleaseOutside walks those
 * slots. The bound pointers lead into the loaded modules, so nothing may be called through the
 * table once they are released.
 */
#include "camera/twain/outside_libraries.h"

#include "platform/win32/modules.h"

namespace twain {

// Reports no failure itself: callers learn of a missing library or export by testing the single
// pointer they need.
void BindOutside(OutsideCalls &c)
{
    HMODULE ui = c.modules[0] = win32::LoadLibraryA("RvcamUi.dll");
    // The pointer types come from the contract's declarations through decltype, so a changed
    // signature there reaches the callers at compile time.
    win32::Bind(ui, exports::KNTWNUI_LocalizeBtnStr, c.LocalizeBtnStr);
    win32::Bind(ui, exports::KNTWNUI_Init, c.UiInit);
    win32::Bind(ui, exports::KNTWNUI_SetCallback, c.UiSetCallback);
    win32::Bind(ui, exports::KNTWNUI_GetInstanceHandle, c.UiGetInstanceHandle);
    win32::Bind(ui, exports::KNTWNUI_GetWndHandle, c.UiGetWndHandle);
    win32::Bind(ui, exports::KNTWNUI_GetVideoViewRect, c.UiGetVideoViewRect);
    win32::Bind(ui, exports::KNTWNUI_AddImage, c.UiAddImage);
    win32::Bind(ui, exports::KNTWNUI_ChangeUIState, c.UiChangeState);
    win32::Bind(ui, exports::KNTWNUI_ShowToolTip, c.UiShowToolTip);
    win32::Bind(ui, exports::KNTWNUI_Reset, c.UiReset);
    win32::Bind(ui, exports::KNTWNUI_Show, c.UiShow);
    win32::Bind(ui, exports::KNTWNUI_GetImgDim, c.UiGetImgDim);
    win32::Bind(ui, exports::KNTWNUI_GetDIB, c.UiGetDib);
    win32::Bind(ui, exports::KNTWNUI_GetTotalSelectedImg, c.UiGetTotalSelected);

    HMODULE cap = c.modules[1] = win32::LoadLibraryA("RvcamCa.dll");
    win32::Bind(cap, exports::KNCAP_Init, c.CapInit);
    win32::Bind(cap, exports::KNCAP_SetViewWnd, c.CapSetViewWnd);
    win32::Bind(cap, exports::KNCAP_BuildPreview, c.CapBuildPreview);
    win32::Bind(cap, exports::KNCAP_StartPreview, c.CapStartPreview);
    win32::Bind(cap, exports::KNCAP_Reset, c.CapReset);

    HMODULE graph = c.modules[2] = win32::LoadLibraryA("RvcamGr.dll");
    win32::Bind(graph, exports::MCG_GetStreamFromVideoText, c.GrabFrame);
    // Play and Stop take the preview handle that CapInit returns, so pausing a preview needs both
    // this library and the one before it.
    win32::Bind(graph, exports::MCG_Play, c.Play);
    win32::Bind(graph, exports::MCG_Stop, c.Stop);
    win32::Bind(graph, exports::MJPGAvi2JPG, c.ClipFirstFrame);

    HMODULE jpeg = c.modules[3] = win32::LoadLibraryA("RvcamJp.dll");
    win32::Bind(jpeg, exports::JPEG_2Dib, c.DecodeJpeg);

    HMODULE pages = c.modules[4] = win32::LoadLibraryA("RvcamDp.dll");
    win32::Bind(pages, exports::KNDSEXPG_Open, c.OpenSettings);

    HMODULE bridge = c.modules[5] = win32::LoadLibraryA("RvcamIf.dll");
    // Used as a session: Init gives the handle, UseCamera2 selects the camera, Set_Registry
    // writes, and Reset ends it.
    win32::Bind(bridge, rvcamif::exports::Init, c.BridgeInit);
    win32::Bind(bridge, rvcamif::exports::Reset, c.BridgeReset);
    win32::Bind(bridge, rvcamif::exports::UseCamera2, c.BridgeUseCamera2);
    win32::Bind(bridge, rvcamif::exports::Set_Registry, c.BridgeSetRegistry);

    // This takes the last slot; another library needs a larger modules array.
    HMODULE storage = c.modules[6] = win32::LoadLibraryA("RvcamAp.dll");
    win32::Bind(storage, storage::exports::NewInit, c.StorageNewInit);
    win32::Bind(storage, storage::exports::Reset, c.StorageReset);
    win32::Bind(storage, storage::exports::Download, c.StorageDownload);
    win32::Bind(storage, storage::exports::DownloadAll, c.StorageDownloadAll);
}

void ReleaseOutside(OutsideCalls &c)
{
    // Taken by reference so that the slot itself becomes null, which makes a second release do
    // nothing.
    for (HMODULE &module : c.modules) {
        if (module)
            win32::FreeLibrary(module);
        module = nullptr;
    }
}

} // namespace twain
