#pragma once

// The TWAIN control's exports (RvcamCt), which its data source (and the
// test host) bind by name: a control per handle, made and destroyed by its
// host. C linkage, plain names; a host binds them through the table at the
// end.

#include <cstdint>

#include "camera/contracts/twain_libraries.h"
#include "platform/win32/modules.h"
#include "platform/win32/types.h"

extern "C" {

void *KNTWNCTL_Create(uint32_t reserved, uint32_t hostParameter, int *previewStarted, int interactive);
int KNTWNCTL_Destroy(void *control);
int KNTWNCTL_UIlessCapture(void *control);
int KNTWNCTL_SetCallback(void *control, HostCallback callback);
HWND KNTWNCTL_GetHWnd(void *control);
int KNTWNCTL_Show(void *control, int show);
int KNTWNCTL_GetImgDim(void *control, int index, int *width, int *height);
HGLOBAL KNTWNCTL_GetDIB(void *control, int index);
int KNTWNCTL_GetTotalSelectedImg(void *control);
void KNTWNCTL_TransferProgress(void *control, int current, int total, int show);

} // extern "C"

// The exports by name, each typed by its declaration above.
namespace twain::exports {
inline constexpr win32::Export<decltype(KNTWNCTL_Create)> KNTWNCTL_Create{"KNTWNCTL_Create"};
inline constexpr win32::Export<decltype(KNTWNCTL_Destroy)> KNTWNCTL_Destroy{"KNTWNCTL_Destroy"};
inline constexpr win32::Export<decltype(KNTWNCTL_UIlessCapture)> KNTWNCTL_UIlessCapture{"KNTWNCTL_UIlessCapture"};
inline constexpr win32::Export<decltype(KNTWNCTL_SetCallback)> KNTWNCTL_SetCallback{"KNTWNCTL_SetCallback"};
inline constexpr win32::Export<decltype(KNTWNCTL_GetHWnd)> KNTWNCTL_GetHWnd{"KNTWNCTL_GetHWnd"};
inline constexpr win32::Export<decltype(KNTWNCTL_Show)> KNTWNCTL_Show{"KNTWNCTL_Show"};
inline constexpr win32::Export<decltype(KNTWNCTL_GetImgDim)> KNTWNCTL_GetImgDim{"KNTWNCTL_GetImgDim"};
inline constexpr win32::Export<decltype(KNTWNCTL_GetDIB)> KNTWNCTL_GetDIB{"KNTWNCTL_GetDIB"};
inline constexpr win32::Export<decltype(KNTWNCTL_GetTotalSelectedImg)> KNTWNCTL_GetTotalSelectedImg{
    "KNTWNCTL_GetTotalSelectedImg"};
inline constexpr win32::Export<decltype(KNTWNCTL_TransferProgress)> KNTWNCTL_TransferProgress{
    "KNTWNCTL_TransferProgress"};
} // namespace twain::exports
