#pragma once

// The outside libraries' calls, bound by name when a control is made and
// released with it. A library that is missing leaves its calls null; the
// control treats a null call as one that failed.

#include "camera/contracts/rvcamif.h"
#include "camera/contracts/twain_libraries.h"
#include "camera/twain/storage_calls.h"

namespace twain {

struct OutsideCalls {
    HMODULE modules[7];

    decltype(&KNTWNUI_LocalizeBtnStr) LocalizeBtnStr;
    decltype(&KNTWNUI_Init) UiInit;
    decltype(&KNTWNUI_SetCallback) UiSetCallback;
    decltype(&KNTWNUI_GetInstanceHandle) UiGetInstanceHandle;
    decltype(&KNTWNUI_GetWndHandle) UiGetWndHandle;
    decltype(&KNTWNUI_GetVideoViewRect) UiGetVideoViewRect;
    decltype(&KNTWNUI_AddImage) UiAddImage;
    decltype(&KNTWNUI_ChangeUIState) UiChangeState;
    decltype(&KNTWNUI_ShowToolTip) UiShowToolTip;
    decltype(&KNTWNUI_Reset) UiReset;
    decltype(&KNTWNUI_Show) UiShow;
    decltype(&KNTWNUI_GetImgDim) UiGetImgDim;
    decltype(&KNTWNUI_GetDIB) UiGetDib;
    decltype(&KNTWNUI_GetTotalSelectedImg) UiGetTotalSelected;

    decltype(&KNCAP_Init) CapInit;
    decltype(&KNCAP_SetViewWnd) CapSetViewWnd;
    decltype(&KNCAP_BuildPreview) CapBuildPreview;
    decltype(&KNCAP_StartPreview) CapStartPreview;
    decltype(&KNCAP_Reset) CapReset;

    decltype(&MCG_GetStreamFromVideoText) GrabFrame;
    decltype(&MCG_Play) Play;
    decltype(&MCG_Stop) Stop;
    decltype(&MJPGAvi2JPG) ClipFirstFrame;

    decltype(&JPEG_2Dib) DecodeJpeg;

    decltype(&KNDSEXPG_Open) OpenSettings;

    decltype(&DS2WDM_Init) BridgeInit;
    decltype(&DS2WDM_Reset) BridgeReset;
    decltype(&DS2WDM_UseCamera2) BridgeUseCamera2;
    decltype(&DS2WDM_Set_Registry) BridgeSetRegistry;

    decltype(&KNPPCAPI_NewInit) StorageNewInit;
    decltype(&KNPPCAPI_Reset) StorageReset;
    decltype(&KNPPCAPI_Download) StorageDownload;
    decltype(&KNPPCAPI_DownloadAll) StorageDownloadAll;
};

void BindOutside(OutsideCalls &calls);
void ReleaseOutside(OutsideCalls &calls);

} // namespace twain
