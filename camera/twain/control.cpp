/*
 * Builds a control inside one zero-filled global memory block and takes it apart again. Creation
 * is a chain in which later steps use what earlier ones left in the control: paths, camera
 * profile, user interface, the popup placed from the interface's view rectangle, and the clips
 * folder when downloads are on. A broken chain goes through the same teardown as a finished
 * control, so the teardown must cope with one that is partly filled. After the chain, the driver
 * status decides whether the preview must start, may fail with a message, or is not tried.
 */
#include "camera/twain/control.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "camera/common/device_list.h"
#include "camera/twain/download.h"
#include "camera/twain/events.h"
#include "camera/twain/preview.h"
#include "camera/twain/profile.h"
#include "camera/twain/status_popup.h"
#include "camera/twain/texts.h"
#include "platform/win32/files.h"
#include "platform/win32/folders.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/window_positions.h"

namespace twain {
namespace {

bool CopyPath(const std::string &path, char *out)
{
    // A path of 259 characters and its terminating zero just fill the buffer; one of 260 is
    // refused rather than cut short.
    if (path.size() >= MAX_PATH)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

// The first "<name>.DS" beside the module gives the data source's name.
bool DataSourceName(const std::string &folder, std::string &name)
{
    win32::WIN32_FIND_DATAA found{};
    HANDLE search = win32::FindFirstFileA((folder + "*.DS").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    win32::FindClose(search);
    const std::string file = found.cFileName;
    name = file.substr(0, file.find_last_of('.'));
    return !name.empty();
}

bool MakePaths(TwainControl &control, const char *modulePath, std::string &folder)
{
    const std::string module = modulePath ? modulePath : "";
    // A null module path has become an empty string, so it has no backslash and fails here like a
    // bare file name.
    const size_t slash = module.find_last_of('\\');
    if (slash == std::string::npos || !CopyPath(module, control.modulePath))
        return false;
    folder = module.substr(0, slash + 1);
    std::string name;
    if (!DataSourceName(folder, name) || !CopyPath(folder + name + ".pro", control.profilePath) ||
        !CopyPath(folder + name + ".loc", control.localizationPath))
        return false;
    char appData[MAX_PATH];
    if (win32::SHGetSpecialFolderPathA(nullptr, appData, win32::CSIDL_APPDATA, TRUE)) {
        const std::string work = std::string(appData) + "\\QD120TWN";
        // The result is not checked because the call also fails when the folder is already there
        // from an earlier run.
        win32::CreateDirectoryA(work.c_str(), nullptr);
        return CopyPath(work + "\\" + name + ".JPG", control.workPicture);
    }
    return CopyPath(folder + name + ".JPG", control.workPicture);
}

// Only UiInit and the window it makes are required; each other entry point is skipped when it is
// absent.
bool MakeUserInterface(TwainControl &control)
{
    const OutsideCalls &c = control.calls;
    if (!c.UiInit)
        return false;
    for (int i = 0; i < 5 && c.LocalizeBtnStr; ++i) {
        char caption[LocalizedSize];
        // Button i takes text 19 + i, so the five buttons use texts 19 to 23.
        LoadLocalizedText(&control, 19 + i, caption, 0);
        c.LocalizeBtnStr(i, caption);
    }
    control.ui = c.UiInit(control.hostParameter, control.logoX, control.logoY, control.logoBitmap, control.logoMask,
                          control.download);
    if (!control.ui)
        return false;
    if (c.UiSetCallback)
        c.UiSetCallback(control.ui, OnUiEvent, &control);
    if (c.UiGetInstanceHandle)
        control.uiInstance = c.UiGetInstanceHandle(control.ui);
    if (c.UiGetWndHandle)
        control.uiWindow = c.UiGetWndHandle(control.ui);
    if (c.UiGetVideoViewRect)
        c.UiGetVideoViewRect(control.ui, &control.view);
    return true;
}

// The popup sits over the video view's left edge: its place is asked in
// the window's client coordinates and kept on the screen, where the popup,
// a window of its own, is shown.
bool MakeStatusPopup(TwainControl &control)
{
    // With the view at (10, 20) and the client area at (300, 200) on the screen, (-4, 127) becomes
    // (296, 327).
    POINT at{control.view.left - 14, control.view.top + 107};
    win32::ClientToScreen(control.uiWindow, &at);
    control.popup = CreateStatusPopup(control.module, at.x, at.y, RunDownload, &control);
    return control.popup != nullptr;
}

bool AnyImagingDevice() { return rvcam::common::ListImageDeviceDescriptions(nullptr, 0) >= 2; }

} // namespace

TwainControl *CreateControl(const char *modulePath, HINSTANCE module, uint32_t hostParameter, int *previewStarted,
                            int interactive)
{
    HGLOBAL block = win32::GlobalAlloc(win32::GHND, sizeof(TwainControl));
    if (!block)
        return nullptr;
    // The block stays locked until DestroyControl, so the pointer given to the interface and the
    // popup as callback value stays valid.
    auto *control = static_cast<TwainControl *>(win32::GlobalLock(block));
    control->block = block;
    control->module = module;
    control->hostParameter = hostParameter;
    BindOutside(control->calls);
    std::string folder;
    const bool made = MakePaths(*control, modulePath, folder) && ReadCameraProfile(*control, folder) &&
                      MakeUserInterface(*control) && MakeStatusPopup(*control) &&
                      (!control->download || PrepareClipsFolder(*control));
    if (!made) {
        DestroyControl(control);
        return nullptr;
    }
    ReadDriverStatus(*control);
    if (previewStarted)
        *previewStarted = 0;
    control->interactive = interactive;
    switch (control->driverStatus) {
    case StatusReady:
    case StatusStopped:
        // In these two states the preview is a condition of creation; in the others its failure
        // only brings a message and the control lives on.
        if (!StartPreview(*control)) {
            DestroyControl(control);
            return nullptr;
        }
        if (previewStarted)
            *previewStarted = 1;
        return control;
    default:
        if (control->driverStatus != StatusStreaming && !AnyImagingDevice()) {
            ShowLocalizedMessage(*control, 25);
            return control;
        }
        if (StartPreview(*control)) {
            if (previewStarted)
                *previewStarted = 1;
        } else {
            ShowLocalizedMessage(*control, 24);
        }
        return control;
    }
}

// Viewers end before the clips they show are deleted, and the interface is reset before its entry
// points are released.
void DestroyControl(TwainControl *control)
{
    if (!control)
        return;
    if (control->interactive)
        CloseClipViewers(*control);
    DestroyStatusPopup(control->popup);
    control->popup = nullptr;
    if (control->ui && control->calls.UiReset)
        control->calls.UiReset(control->ui);
    control->ui = nullptr;
    if (control->download && control->clipsFolder[0])
        DeleteClipFiles(*control);
    ResetPreview(*control);
    ReleaseOutside(control->calls);
    // The handle is stored inside the block it frees, so it is copied out first.
    HGLOBAL block = control->block;
    win32::GlobalUnlock(block);
    win32::GlobalFree(block);
}

} // namespace twain
