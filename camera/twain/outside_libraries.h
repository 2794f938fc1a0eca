#pragma once

// The outside libraries' calls, bound by name when a control is made and
// released with it. A library that is missing leaves its calls null; the
// control treats a null call as one that failed.

#include "camera/contracts/rvcamif.h"
#include "camera/twain/outside_api.h"
#include "camera/twain/storage_calls.h"

namespace twain {

struct OutsideCalls {
    HMODULE modules[7];

    KNTWNUI_LocalizeBtnStr_t *LocalizeBtnStr;
    KNTWNUI_Init_t *UiInit;
    KNTWNUI_SetCallback_t *UiSetCallback;
    KNTWNUI_GetInstanceHandle_t *UiGetInstanceHandle;
    KNTWNUI_GetWndHandle_t *UiGetWndHandle;
    KNTWNUI_GetVideoViewRect_t *UiGetVideoViewRect;
    KNTWNUI_AddImage_t *UiAddImage;
    KNTWNUI_ChangeUIState_t *UiChangeState;
    KNTWNUI_ShowToolTip_t *UiShowToolTip;
    KNTWNUI_Reset_t *UiReset;
    KNTWNUI_Show_t *UiShow;
    KNTWNUI_GetImgDim_t *UiGetImgDim;
    KNTWNUI_GetDIB_t *UiGetDib;
    KNTWNUI_GetTotalSelectedImg_t *UiGetTotalSelected;

    KNCAP_Init_t *CapInit;
    KNCAP_SetViewWnd_t *CapSetViewWnd;
    KNCAP_BuildPreview_t *CapBuildPreview;
    KNCAP_StartPreview_t *CapStartPreview;
    KNCAP_Reset_t *CapReset;

    MCG_GetStreamFromVideoText_t *GrabFrame;
    MCG_Play_t *Play;
    MCG_Stop_t *Stop;
    MJPGAvi2JPG_t *ClipFirstFrame;

    JPEG_2Dib_t *DecodeJpeg;

    KNDSEXPG_Open_t *OpenSettings;

    decltype(&DS2WDM_Init) BridgeInit;
    decltype(&DS2WDM_Reset) BridgeReset;
    decltype(&DS2WDM_UseCamera2) BridgeUseCamera2;
    decltype(&DS2WDM_Set_Registry) BridgeSetRegistry;

    KNPPCAPI_NewInit_t *StorageNewInit;
    KNPPCAPI_Reset_t *StorageReset;
    KNPPCAPI_Download_t *StorageDownload;
    KNPPCAPI_DownloadAll_t *StorageDownloadAll;
};

void BindOutside(OutsideCalls &calls);
void ReleaseOutside(OutsideCalls &calls);

} // namespace twain
