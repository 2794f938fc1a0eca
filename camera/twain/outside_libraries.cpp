#include "camera/twain/outside_libraries.h"

#include "platform/win32/modules.h"

namespace twain {
namespace {

template <typename Fn>
void bind(HMODULE module, const char *name, Fn *&slot)
{
    slot = module ? reinterpret_cast<Fn *>(win32::GetProcAddress(module, name)) : nullptr;
}

} // namespace

void BindOutside(OutsideCalls &c)
{
    HMODULE ui = c.modules[0] = win32::LoadLibraryA("RvcamUi.dll");
    bind(ui, "KNTWNUI_LocalizeBtnStr", c.LocalizeBtnStr);
    bind(ui, "KNTWNUI_Init", c.UiInit);
    bind(ui, "KNTWNUI_SetCallback", c.UiSetCallback);
    bind(ui, "KNTWNUI_GetInstanceHandle", c.UiGetInstanceHandle);
    bind(ui, "KNTWNUI_GetWndHandle", c.UiGetWndHandle);
    bind(ui, "KNTWNUI_GetVideoViewRect", c.UiGetVideoViewRect);
    bind(ui, "KNTWNUI_AddImage", c.UiAddImage);
    bind(ui, "KNTWNUI_ChangeUIState", c.UiChangeState);
    bind(ui, "KNTWNUI_ShowToolTip", c.UiShowToolTip);
    bind(ui, "KNTWNUI_Reset", c.UiReset);
    bind(ui, "KNTWNUI_Show", c.UiShow);
    bind(ui, "KNTWNUI_GetImgDim", c.UiGetImgDim);
    bind(ui, "KNTWNUI_GetDIB", c.UiGetDib);
    bind(ui, "KNTWNUI_GetTotalSelectedImg", c.UiGetTotalSelected);

    HMODULE cap = c.modules[1] = win32::LoadLibraryA("RvcamCa.dll");
    bind(cap, "KNCAP_Init", c.CapInit);
    bind(cap, "KNCAP_SetViewWnd", c.CapSetViewWnd);
    bind(cap, "KNCAP_BuildPreview", c.CapBuildPreview);
    bind(cap, "KNCAP_StartPreview", c.CapStartPreview);
    bind(cap, "KNCAP_Reset", c.CapReset);

    HMODULE graph = c.modules[2] = win32::LoadLibraryA("RvcamGr.dll");
    bind(graph, "MCG_GetStreamFromVideoText", c.GrabFrame);
    bind(graph, "MCG_Play", c.Play);
    bind(graph, "MCG_Stop", c.Stop);
    bind(graph, "MJPGAvi2JPG", c.ClipFirstFrame);

    HMODULE jpeg = c.modules[3] = win32::LoadLibraryA("RvcamJp.dll");
    bind(jpeg, "JPEG_2Dib", c.DecodeJpeg);

    HMODULE pages = c.modules[4] = win32::LoadLibraryA("RvcamDp.dll");
    bind(pages, "KNDSEXPG_Open", c.OpenSettings);

    HMODULE bridge = c.modules[5] = win32::LoadLibraryA("RvcamIf.dll");
    bind(bridge, "DS2WDM_Init", c.BridgeInit);
    bind(bridge, "DS2WDM_Reset", c.BridgeReset);
    bind(bridge, "DS2WDM_UseCamera2", c.BridgeUseCamera2);
    bind(bridge, "DS2WDM_Set_Registry", c.BridgeSetRegistry);

    HMODULE storage = c.modules[6] = win32::LoadLibraryA("RvcamAp.dll");
    bind(storage, "KNPPCAPI_NewInit", c.StorageNewInit);
    bind(storage, "KNPPCAPI_Reset", c.StorageReset);
    bind(storage, "KNPPCAPI_Download", c.StorageDownload);
    bind(storage, "KNPPCAPI_DownloadAll", c.StorageDownloadAll);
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
