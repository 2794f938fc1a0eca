#include "camera/twain/outside_libraries.h"

#include "platform/win32/modules.h"

namespace twain {

void BindOutside(OutsideCalls &c)
{
    HMODULE ui = c.modules[0] = win32::LoadLibraryA("RvcamUi.dll");
    win32::BindExport(ui, "KNTWNUI_LocalizeBtnStr", c.LocalizeBtnStr);
    win32::BindExport(ui, "KNTWNUI_Init", c.UiInit);
    win32::BindExport(ui, "KNTWNUI_SetCallback", c.UiSetCallback);
    win32::BindExport(ui, "KNTWNUI_GetInstanceHandle", c.UiGetInstanceHandle);
    win32::BindExport(ui, "KNTWNUI_GetWndHandle", c.UiGetWndHandle);
    win32::BindExport(ui, "KNTWNUI_GetVideoViewRect", c.UiGetVideoViewRect);
    win32::BindExport(ui, "KNTWNUI_AddImage", c.UiAddImage);
    win32::BindExport(ui, "KNTWNUI_ChangeUIState", c.UiChangeState);
    win32::BindExport(ui, "KNTWNUI_ShowToolTip", c.UiShowToolTip);
    win32::BindExport(ui, "KNTWNUI_Reset", c.UiReset);
    win32::BindExport(ui, "KNTWNUI_Show", c.UiShow);
    win32::BindExport(ui, "KNTWNUI_GetImgDim", c.UiGetImgDim);
    win32::BindExport(ui, "KNTWNUI_GetDIB", c.UiGetDib);
    win32::BindExport(ui, "KNTWNUI_GetTotalSelectedImg", c.UiGetTotalSelected);

    HMODULE cap = c.modules[1] = win32::LoadLibraryA("RvcamCa.dll");
    win32::BindExport(cap, "KNCAP_Init", c.CapInit);
    win32::BindExport(cap, "KNCAP_SetViewWnd", c.CapSetViewWnd);
    win32::BindExport(cap, "KNCAP_BuildPreview", c.CapBuildPreview);
    win32::BindExport(cap, "KNCAP_StartPreview", c.CapStartPreview);
    win32::BindExport(cap, "KNCAP_Reset", c.CapReset);

    HMODULE graph = c.modules[2] = win32::LoadLibraryA("RvcamGr.dll");
    win32::BindExport(graph, "MCG_GetStreamFromVideoText", c.GrabFrame);
    win32::BindExport(graph, "MCG_Play", c.Play);
    win32::BindExport(graph, "MCG_Stop", c.Stop);
    win32::BindExport(graph, "MJPGAvi2JPG", c.ClipFirstFrame);

    HMODULE jpeg = c.modules[3] = win32::LoadLibraryA("RvcamJp.dll");
    win32::BindExport(jpeg, "JPEG_2Dib", c.DecodeJpeg);

    HMODULE pages = c.modules[4] = win32::LoadLibraryA("RvcamDp.dll");
    win32::BindExport(pages, "KNDSEXPG_Open", c.OpenSettings);

    HMODULE bridge = c.modules[5] = win32::LoadLibraryA("RvcamIf.dll");
    win32::Bind(bridge, rvcamif::exports::Init, c.BridgeInit);
    win32::Bind(bridge, rvcamif::exports::Reset, c.BridgeReset);
    win32::Bind(bridge, rvcamif::exports::UseCamera2, c.BridgeUseCamera2);
    win32::Bind(bridge, rvcamif::exports::Set_Registry, c.BridgeSetRegistry);

    HMODULE storage = c.modules[6] = win32::LoadLibraryA("RvcamAp.dll");
    win32::BindExport(storage, "KNPPCAPI_NewInit", c.StorageNewInit);
    win32::BindExport(storage, "KNPPCAPI_Reset", c.StorageReset);
    win32::BindExport(storage, "KNPPCAPI_Download", c.StorageDownload);
    win32::BindExport(storage, "KNPPCAPI_DownloadAll", c.StorageDownloadAll);
}

void ReleaseOutside(OutsideCalls &c)
{
    for (HMODULE &module : c.modules) {
        if (module)
            win32::FreeLibrary(module);
        module = nullptr;
    }
}

} // namespace twain
