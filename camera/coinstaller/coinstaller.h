#pragma once

// RvcamPn, the camera's co-installer: after an installation it names each
// camera so that capture programs and the bridge tell them apart, labels the
// still-image events, registers the camera application, starts the HAL
// service and the configuration wizard (at once, or at the next start of
// the system). The exports are in exports.cpp; these are its steps, for the
// exports and for tests.

#include <string>

#include "camera/common/hardware_id.h"
#include "camera/contracts/installer_plugins.h"
#include "platform/devices/coinstaller.h"

namespace rvcampn {

using rvcamvd::HardwareId;
constexpr const char *WizardProgram = "RvcamCf.exe";
constexpr const char *DriverInstaller = "RvDrvIns.exe";
constexpr const char *StillMonitor = "Stimon.exe";
constexpr const char *HalService = "RVCAM_CDI";
constexpr const char *StillService = "stisvc";
constexpr const char *RunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char *RunOnceName = "RV2040 Config Applet";
constexpr const char *ResourceModule = "RvcamPn.crl";
constexpr const char *ApplicationId = "{FAA10A9D-3727-4327-9A82-C0C42A078EBD}";
constexpr UINT LaunchAppLabel = 1200;
constexpr UINT NewPictureLabel = 1201;
constexpr int WaitBoxDialog = 106;

// The library's life: the resource module is loaded at attach (it may be
// missing) and freed at detach, with the rest of the state cleared.
void Attach();
void Detach();

// The record RVRegApp's entry takes: five zero-filled texts of 260 bytes.
AppRegistrationRecord MakeRegistrationRecord(const char *application);

// Whether any comma-separated token of the device's hardware ids is the
// camera's, in any case.
bool IsCamera(HDEVINFO set, win32::SP_DEVINFO_DATA *device);

// The camera count n, also kept as the last count; see the steps in
// coinstaller.cpp.
int PatchFriendlyNames();
void SetStillImageLabels();
// 0 when RVRegApp is missing, else non-zero.
int RegisterApplication(const char *application);
void PostInstallWork(HWND parent, bool startWizard);
// 1: the first camera waits for a restart; 0: its driver is loaded; -1:
// no camera, or its status cannot be read.
int QueryCameraStatus();
// The run-once value or the wizard's start, then the HAL service, by the
// camera's status; nothing for -1.
void RunOnceOrStart(int status, int count);
void StartHalService();
void StopStillImageMonitoring();
void StartStillImageMonitoring();
void ShowWaitBox(HWND parent);
void CloseWaitBox();
bool ResourcesLoaded();

// Worked out once and kept; 0 (not kept) when the version cannot be read.
int OsKind();

// The installation-seen flag and the count of the last patching.
void NoteInstallationSeen();
// True once, after an installation was seen: the flag is cleared by asking.
bool TakeInstallationSeen();
int LastCameraCount();

// The program in the system folder by its full path, on the machine's disk
// and as the host starts it; empty when the system folder is not on it.
std::string SystemProgramPath(const char *program);
std::string HostProgramPath(const char *program);

} // namespace rvcampn
