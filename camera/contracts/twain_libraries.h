#pragma once

// The calls between the TWAIN control and the libraries it loads by name:
// the user interface (RvcamUi), the preview (RvcamCa), the graph (RvcamGr),
// the JPEG decoder (RvcamJp) and the settings dialog (RvcamDp); the
// bridge's (RvcamIf) are in its contract, the storage library's (RvcamAp) in
// its own header.
// The libraries (and their stand-ins) define these declarations; C linkage,
// plain names. The control binds them through the table at the end.

#include <cstdint>

#include "platform/win32/modules.h"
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
int KNTWNUI_LocalizeBtnStr(int index, const char *text);
UiHandle KNTWNUI_Init(uint32_t hostParameter, int logoX, int logoY, const char *logoBitmap, const char *logoMask,
                      int download);
int KNTWNUI_SetCallback(UiHandle ui, UiEventHandler handler, void *control);
HINSTANCE KNTWNUI_GetInstanceHandle(UiHandle ui);
HWND KNTWNUI_GetWndHandle(UiHandle ui);
int KNTWNUI_GetVideoViewRect(UiHandle ui, RECT *view);
int KNTWNUI_AddImage(UiHandle ui, int reserved, HGLOBAL dib, int kind);
int KNTWNUI_ChangeUIState(UiHandle ui, int state);
int KNTWNUI_ShowToolTip(UiHandle ui, const char *text, int show);
int KNTWNUI_Reset(UiHandle ui);
int KNTWNUI_Show(UiHandle ui, int show);
int KNTWNUI_GetImgDim(UiHandle ui, int index, int *width, int *height);
HGLOBAL KNTWNUI_GetDIB(UiHandle ui, int index);
int KNTWNUI_GetTotalSelectedImg(UiHandle ui);

// RvcamCa.
PreviewHandle KNCAP_Init(HINSTANCE module, uint32_t hostParameter);
int KNCAP_SetViewWnd(PreviewHandle preview, HWND window, int left, int top, int width, int height);
int KNCAP_BuildPreview(PreviewHandle preview, const char *description, uint32_t width, uint32_t height,
                       uint32_t fourCc);
int KNCAP_StartPreview(PreviewHandle preview);
int KNCAP_Reset(PreviewHandle preview);

// RvcamGr.
int MCG_GetStreamFromVideoText(PreviewHandle preview, BYTE *pixels, uint32_t size, int *width, int *height);
int MCG_Play(PreviewHandle preview);
int MCG_Stop(PreviewHandle preview);
int MJPGAvi2JPG(const char *clip, const char *picture);

// RvcamJp.
HGLOBAL JPEG_2Dib(const char *path);

// RvcamDp.
int KNDSEXPG_Open(const char *description, const char *vidPid, const char *locFileName);

} // extern "C"

// The exports by name, each typed by its declaration above.
namespace twain::exports {
inline constexpr win32::Export<decltype(KNTWNUI_LocalizeBtnStr)> KNTWNUI_LocalizeBtnStr{"KNTWNUI_LocalizeBtnStr"};
inline constexpr win32::Export<decltype(KNTWNUI_Init)> KNTWNUI_Init{"KNTWNUI_Init"};
inline constexpr win32::Export<decltype(KNTWNUI_SetCallback)> KNTWNUI_SetCallback{"KNTWNUI_SetCallback"};
inline constexpr win32::Export<decltype(KNTWNUI_GetInstanceHandle)> KNTWNUI_GetInstanceHandle{
    "KNTWNUI_GetInstanceHandle"};
inline constexpr win32::Export<decltype(KNTWNUI_GetWndHandle)> KNTWNUI_GetWndHandle{"KNTWNUI_GetWndHandle"};
inline constexpr win32::Export<decltype(KNTWNUI_GetVideoViewRect)> KNTWNUI_GetVideoViewRect{"KNTWNUI_GetVideoViewRect"};
inline constexpr win32::Export<decltype(KNTWNUI_AddImage)> KNTWNUI_AddImage{"KNTWNUI_AddImage"};
inline constexpr win32::Export<decltype(KNTWNUI_ChangeUIState)> KNTWNUI_ChangeUIState{"KNTWNUI_ChangeUIState"};
inline constexpr win32::Export<decltype(KNTWNUI_ShowToolTip)> KNTWNUI_ShowToolTip{"KNTWNUI_ShowToolTip"};
inline constexpr win32::Export<decltype(KNTWNUI_Reset)> KNTWNUI_Reset{"KNTWNUI_Reset"};
inline constexpr win32::Export<decltype(KNTWNUI_Show)> KNTWNUI_Show{"KNTWNUI_Show"};
inline constexpr win32::Export<decltype(KNTWNUI_GetImgDim)> KNTWNUI_GetImgDim{"KNTWNUI_GetImgDim"};
inline constexpr win32::Export<decltype(KNTWNUI_GetDIB)> KNTWNUI_GetDIB{"KNTWNUI_GetDIB"};
inline constexpr win32::Export<decltype(KNTWNUI_GetTotalSelectedImg)> KNTWNUI_GetTotalSelectedImg{
    "KNTWNUI_GetTotalSelectedImg"};
inline constexpr win32::Export<decltype(KNCAP_Init)> KNCAP_Init{"KNCAP_Init"};
inline constexpr win32::Export<decltype(KNCAP_SetViewWnd)> KNCAP_SetViewWnd{"KNCAP_SetViewWnd"};
inline constexpr win32::Export<decltype(KNCAP_BuildPreview)> KNCAP_BuildPreview{"KNCAP_BuildPreview"};
inline constexpr win32::Export<decltype(KNCAP_StartPreview)> KNCAP_StartPreview{"KNCAP_StartPreview"};
inline constexpr win32::Export<decltype(KNCAP_Reset)> KNCAP_Reset{"KNCAP_Reset"};
inline constexpr win32::Export<decltype(MCG_GetStreamFromVideoText)> MCG_GetStreamFromVideoText{
    "MCG_GetStreamFromVideoText"};
inline constexpr win32::Export<decltype(MCG_Play)> MCG_Play{"MCG_Play"};
inline constexpr win32::Export<decltype(MCG_Stop)> MCG_Stop{"MCG_Stop"};
inline constexpr win32::Export<decltype(MJPGAvi2JPG)> MJPGAvi2JPG{"MJPGAvi2JPG"};
inline constexpr win32::Export<decltype(JPEG_2Dib)> JPEG_2Dib{"JPEG_2Dib"};
inline constexpr win32::Export<decltype(KNDSEXPG_Open)> KNDSEXPG_Open{"KNDSEXPG_Open"};
} // namespace twain::exports
