#pragma once

// The TWAIN control's record: one per handle, zero-filled in movable global
// memory and locked for its life, and its status popup.

#include "camera/contracts/camera_driver.h"
#include "camera/twain/outside_libraries.h"

namespace twain {

constexpr int TextSize = 128;
constexpr int MaxClips = 1000;
constexpr int MaxViewers = 64;

// User-interface states and the data source's callback codes.
constexpr int StateReady = 2;
constexpr int StateBusy = 4;
constexpr int StateAbsent = 5;
constexpr int HostExit = 1000;
constexpr int HostTransfer = 1001;
constexpr int HostTransferAll = 1002;

// DriverStatus values the control acts on.
using rvcamvd::StatusReady;
using rvcamvd::StatusRemoved;
using rvcamvd::StatusStopped;
using rvcamvd::StatusStreaming;

using PopupTimerCallback = void (*)(struct TwainControl *control);

struct StatusPopup {
    HINSTANCE module;
    int width;
    int height;
    int shown;
    int x;
    int y;
    char text[256];
    UINT_PTR timer;
    PopupTimerCallback timerCallback;
    struct TwainControl *argument;
    HGLOBAL block;
    void *view;
};

struct TwainControl {
    HGLOBAL block;
    HINSTANCE module;
    uint32_t hostParameter;
    char modulePath[MAX_PATH];
    char profilePath[MAX_PATH];
    char localizationPath[MAX_PATH];
    int thumbnailCounter;
    int clipCount;
    char clipsFolder[MAX_PATH];
    char clips[MaxClips][MAX_PATH];
    UiHandle ui;
    HINSTANCE uiInstance;
    HWND uiWindow;
    RECT view;
    char productName[TextSize];
    char vidPid[TextSize];
    char deviceName[TextSize];
    char locName[TextSize];
    int driverStatus;
    char keyName[TextSize];
    PreviewHandle preview;
    uint32_t width;
    uint32_t height;
    uint32_t fourCc;
    char logoBitmap[MAX_PATH];
    char logoMask[MAX_PATH];
    int logoX;
    int logoY;
    HostCallback hostCallback;
    int rawMode;
    char rawFile[MAX_PATH];
    StatusPopup *popup;
    int download;
    char workPicture[MAX_PATH];
    int clipWidth;
    int clipHeight;
    int burstWidth;
    int burstHeight;
    int downloaded;
    int tooltipIndex;
    int tooltipTotal;
    int viewerCount;
    DWORD viewers[MaxViewers];
    int cameraButton;
    int snapWidth;
    int snapHeight;
    int uiless;
    int downloadBusy;
    int interactive;
    char saveAllRoot[MAX_PATH];
    int cameraAbsent;
    int saveAll;
    StorageHandle storage;
    int snapshotBusy;
    // The file the storage library is on was refused: nothing of it is kept.
    int refused;
    // Files a Save All refused: it did not save everything.
    int refusedFiles;
    OutsideCalls calls;
};

// Process-wide, as one control at a time lives in a host.
extern int downloadCompleted;
extern int starCounter;

} // namespace twain
