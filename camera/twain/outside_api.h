#pragma once

// The calls between the TWAIN control and the outside libraries it loads by
// name: the user interface (RvcamUi), the preview (RvcamCa), the graph
// (RvcamGr), the JPEG decoder (RvcamJp) and the settings dialog (RvcamDp);
// the bridge's (RvcamIf) are its contract's. The stand-ins of the outside libraries implement
// these shapes; C linkage, plain names.

#include <cstdint>

#include "platform/win32/types.h"

extern "C" {

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// What the user interface hands the control's handler: class 1 is a control
// event; for thumbnails the action is the image kind (1 to 8) and the two
// values are the index and the total; for a clip the first value is its
// index.
struct UiEvent {
    int Class;
    int Control;
    int Action;
    int Value1;
    int Value2;
};

using UiHandle = void *;
using PreviewHandle = void *;
using UiEventHandler = void (*)(UiEvent *event, void *control);
// The data source's: a code (1000 Exit, 1001 Transfer, 1002 Transfer All);
// its result goes back to the user interface.
using HostCallback = int (*)(int code);

// RvcamUi.
using KNTWNUI_LocalizeBtnStr_t = int(int index, const char *text);
using KNTWNUI_Init_t = UiHandle(uint32_t hostParameter, int logoX, int logoY, const char *logoBitmap,
                                const char *logoMask, int download);
using KNTWNUI_SetCallback_t = int(UiHandle ui, UiEventHandler handler, void *control);
using KNTWNUI_GetInstanceHandle_t = HINSTANCE(UiHandle ui);
using KNTWNUI_GetWndHandle_t = HWND(UiHandle ui);
using KNTWNUI_GetVideoViewRect_t = int(UiHandle ui, RECT *view);
using KNTWNUI_AddImage_t = int(UiHandle ui, int reserved, HGLOBAL dib, int kind);
using KNTWNUI_ChangeUIState_t = int(UiHandle ui, int state);
using KNTWNUI_ShowToolTip_t = int(UiHandle ui, const char *text, int show);
using KNTWNUI_Reset_t = int(UiHandle ui);
using KNTWNUI_Show_t = int(UiHandle ui, int show);
using KNTWNUI_GetImgDim_t = int(UiHandle ui, int index, int *width, int *height);
using KNTWNUI_GetDIB_t = HGLOBAL(UiHandle ui, int index);
using KNTWNUI_GetTotalSelectedImg_t = int(UiHandle ui);

// RvcamCa.
using KNCAP_Init_t = PreviewHandle(HINSTANCE module, uint32_t hostParameter);
using KNCAP_SetViewWnd_t = int(PreviewHandle preview, HWND window, int left, int top, int width, int height);
using KNCAP_BuildPreview_t = int(PreviewHandle preview, const char *description, uint32_t width, uint32_t height,
                                 uint32_t fourCc);
using KNCAP_StartPreview_t = int(PreviewHandle preview);
using KNCAP_Reset_t = int(PreviewHandle preview);

// RvcamGr.
using MCG_GetStreamFromVideoText_t = int(PreviewHandle preview, BYTE *pixels, uint32_t size, int *width, int *height);
using MCG_Play_t = int(PreviewHandle preview);
using MCG_Stop_t = int(PreviewHandle preview);
using MJPGAvi2JPG_t = int(const char *clip, const char *picture);

// RvcamJp.
using JPEG_2Dib_t = HGLOBAL(const char *path);

// RvcamDp.
using KNDSEXPG_Open_t = int(const char *description, const char *vidPid, const char *locFileName);

} // extern "C"
