/*
 * Does the work around a camera's installation: it names the cameras, registers the application,
 * labels the still image events, starts the wizard and controls the services concerned.
 * PostInstallWork runs the main sequence, and RunOnceOrStart acts on the status that
 * QueryCameraStatus gives. Attach and Detach bracket the library's life and own the resource
 * module, without which the wait box and the labels are left out. What must last between calls
 * sits in one locked state; most failures are traced and the work goes on.
 */
#include "camera/coinstaller/coinstaller.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "camera/common/trace.h"
#include "platform/services/service_manager.h"
#include "platform/streaming/ks.h"
#include "platform/win32/folders.h"
#include "platform/win32/launcher.h"
#include "platform/win32/modeless_dialogs.h"
#include "platform/win32/modules.h"
#include "platform/win32/registry.h"
#include "platform/win32/timing.h"
#include "platform/win32/version.h"

namespace rvcampn {

using namespace win32;
using rvcam::common::DebugTrace;

namespace {

constexpr DWORD HardwareIdBytes = 259;
// Text buffers are one byte larger, 260 in all, so a terminator always fits.
constexpr size_t LongestName = 259;

// Shared by all callers in the process, with every field read and written under lock. The mutex is
// not recursive: code that holds it must not call another function here that takes it, which is
// why some functions keep it for a short inner block only.
struct State {
    std::mutex lock;
    HINSTANCE resources = nullptr;
    bool installationSeen = false;
    int cameraCount = 0;
    HWND waitBox = nullptr;
    int osKind = -1; // not worked out yet
};

// Built at the first call, so it is ready even when Attach runs from the library's constructor,
// before the static objects of other files may exist.
State &state()
{
    static State s;
    return s;
}

// A set, destroyed at the end of the scope.
class DeviceSet {
public:
    DeviceSet(const GUID *cls, DWORD flags) : set_(SetupDiGetClassDevsA(cls, nullptr, nullptr, flags)) {}
    ~DeviceSet()
    {
        if (Valid())
            SetupDiDestroyDeviceInfoList(set_);
    }
    DeviceSet(const DeviceSet &) = delete;
    DeviceSet &operator=(const DeviceSet &) = delete;

    // A failed listing gives INVALID_HANDLE_VALUE, not null.
    bool Valid() const { return set_ != INVALID_HANDLE_VALUE; }
    HDEVINFO Handle() const { return set_; }
    // The elements in enumeration order.
    std::vector<SP_DEVINFO_DATA> Devices() const
    {
        // A set that could not be opened yields an empty list, so callers may loop without testing
        // it first. The elements refer to the set and are of use only while this object lives.
        std::vector<SP_DEVINFO_DATA> out;
        SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
        for (DWORD i = 0; Valid() && SetupDiEnumDeviceInfo(set_, i, &device); ++i)
            out.push_back(device);
        return out;
    }

private:
    HDEVINFO set_;
};

// Owns a registry key and closes it at the end of the scope. It cannot be copied, as two owners
// would close the same key twice.
class Key {
public:
    Key() = default;
    explicit Key(HKEY key) : key_(key) {}
    ~Key()
    {
        if (Open())
            RegCloseKey(key_);
    }
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;

    // Both forms of failure count as closed: RegOpenKeyExA leaves the null in place, while the
    // SetupDi calls return INVALID_HANDLE_VALUE.
    bool Open() const { return key_ != nullptr && key_ != reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE); }
    HKEY get() const { return key_; }
    // Meant for a Key that is still empty; a key already held would be overwritten without being
    // closed.
    HKEY *Out() { return &key_; }

private:
    HKEY key_ = nullptr;
};

// Empty when the property is absent, cannot be read or does not fit in 259 bytes. The last byte of
// the zeroed buffer is never offered to the call, so the text ends even if the stored data has no
// terminator.
std::string TextProperty(HDEVINFO set, SP_DEVINFO_DATA *device, DWORD property)
{
    char text[LongestName + 1] = {};
    if (!SetupDiGetDeviceRegistryPropertyA(set, device, property, nullptr, reinterpret_cast<LPBYTE>(text),
                                           sizeof text - 1, nullptr))
        return {};
    return text;
}

bool ReadText(HKEY key, const char *name, std::string &text)
{
    char buffer[LongestName + 1] = {};
    DWORD type = 0;
    DWORD size = sizeof buffer - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // Stored data may or may not include its terminator; the text stops at the first NUL or at the
    // size read, whichever comes first.
    text.assign(buffer, strnlen(buffer, size));
    return true;
}

// Texts go in with their terminators.
bool WriteText(HKEY key, const char *name, const std::string &text)
{
    // A null name writes the key's default value, which is how the event labels are stored.
    const LONG result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                       static_cast<DWORD>(text.size() + 1));
    if (result != ERROR_SUCCESS)
        DebugTrace("cannot write %s (error %ld)", name != nullptr ? name : "(default)", static_cast<long>(result));
    return result == ERROR_SUCCESS;
}

bool WriteDword(HKEY key, const char *name, DWORD value)
{
    const LONG result = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
    if (result != ERROR_SUCCESS)
        DebugTrace("cannot write %s (error %ld)", name, static_cast<long>(result));
    return result == ERROR_SUCCESS;
}

// The first interface of the capture class of the device, with its key.
bool OpenCaptureInterfaceKey(HDEVINFO set, SP_DEVINFO_DATA *device, Key &key)
{
    SP_DEVICE_INTERFACE_DATA interfaceData{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
    if (!SetupDiEnumDeviceInterfaces(set, device, &ks::CategoryCapture, 0, &interfaceData))
        return false;
    *key.Out() = SetupDiOpenDeviceInterfaceRegKey(set, &interfaceData, 0, KEY_SET_VALUE);
    return key.Open();
}

void Launch(const char *program, const std::vector<std::string> &arguments)
{
    // A program that is not found and one that does not start are treated alike: a trace, and the
    // caller carries on.
    const std::string path = HostProgramPath(program);
    if (path.empty() || LaunchProgram(path, arguments) == 0)
        DebugTrace("cannot start %s", program);
}

void ControlService(const char *name, bool start)
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) {
        DebugTrace("cannot open the service manager (error %u)", GetLastError());
        return;
    }
    if (SC_HANDLE service = OpenServiceA(manager, name, SERVICE_ALL_ACCESS)) {
        SERVICE_STATUS status{};
        // The call with three arguments is the service manager's own function; this one takes two.
        if (!(start ? StartServiceA(service, 0, nullptr) : ControlService(service, SERVICE_CONTROL_STOP, &status)))
            DebugTrace("cannot %s the service %s (error %u)", start ? "start" : "stop", name, GetLastError());
        CloseServiceHandle(service);
    } else {
        DebugTrace("cannot open the service %s (error %u)", name, GetLastError());
    }
    CloseServiceHandle(manager);
}

// Makes "Name #2" from "Name" and 2. The cut to 259 characters is at the end, so an overlong name
// loses its number first.
std::string WithCount(const std::string &name, int count)
{
    char number[16];
    std::snprintf(number, sizeof number, " #%d", count);
    std::string result = name + number;
    if (result.size() > LongestName)
        result.resize(LongestName);
    return result;
}

} // namespace

void Attach()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    s.resources = LoadResourceModule(ResourceModule);
    if (s.resources == nullptr)
        DebugTrace("%s is missing: no wait box and no event labels", ResourceModule);
}

void Detach()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    // The box was made from the resource module, so it goes before the module is freed. The other
    // fields return to their starting values, and a later Attach begins afresh.
    if (s.waitBox != nullptr)
        DestroyWindow(s.waitBox);
    if (s.resources != nullptr)
        FreeResourceModule(s.resources);
    s.resources = nullptr;
    s.installationSeen = false;
    s.cameraCount = 0;
    s.waitBox = nullptr;
    s.osKind = -1;
}

bool ResourcesLoaded()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    return s.resources != nullptr;
}

AppRegistrationRecord MakeRegistrationRecord(const char *application)
{
    AppRegistrationRecord record{};
    std::strcpy(record.fields[0], "Lumeo Center");
    std::strcpy(record.fields[1], "Lumeo Center");
    std::strcpy(record.fields[2], "RVLumeo.exe");
    // The default identifier pair, with the application's identifier and its
    // terminator over the first: the rest of the default stays behind it.
    std::strcpy(record.fields[3], "{00000000-0000-0000-0000-000000000000}{C2E3DB90-1E5C-4CEF-B6C5-C0B25121A8D9}");
    // At most 38 characters are taken, the length of one braced identifier. With a full one the
    // terminator lands at index 38, on the opening brace of the second identifier, whose remaining
    // text stays from index 39 on.
    std::memcpy(record.fields[3], application, strnlen(application, 38));
    record.fields[3][strnlen(application, 38)] = '\0';
    return record;
}

// The property is a list of identifiers, so it is searched as raw bytes instead of read as one
// text. A device whose list cannot be read, or is longer than the buffer, counts as no camera.
bool IsCamera(HDEVINFO set, SP_DEVINFO_DATA *device)
{
    uint8_t ids[HardwareIdBytes] = {};
    return SetupDiGetDeviceRegistryPropertyA(set, device, SPDRP_HARDWAREID, nullptr, ids, HardwareIdBytes, nullptr) &&
           rvcam::common::HardwareIdListHolds(ids, HardwareId);
}

// Handles at most one camera per call and returns how many there are, whatever became of the
// naming. When the class cannot be listed it returns 0 and leaves the stored count as it was.
int PatchFriendlyNames()
{
    // Without DIGCF_PRESENT the set also holds cameras that are installed but not plugged in, and
    // they count towards the number in the name.
    DeviceSet set(&ks::CategoryCapture, DIGCF_DEVICEINTERFACE);
    if (!set.Valid()) {
        DebugTrace("cannot list the capture devices (error %u)", GetLastError());
        return 0;
    }
    std::vector<SP_DEVINFO_DATA> cameras;
    for (SP_DEVINFO_DATA device : set.Devices()) {
        if (IsCamera(set.Handle(), &device))
            cameras.push_back(device);
    }
    const int count = static_cast<int>(cameras.size());
    {
        State &s = state();
        const std::lock_guard guard(s.lock);
        s.cameraCount = count;
    }
    // The first camera not yet handled is this installation's.
    for (SP_DEVINFO_DATA &device : cameras) {
        const std::string description = TextProperty(set.Handle(), &device, SPDRP_DEVICEDESC);
        Key driver(
            SetupDiOpenDevRegKey(set.Handle(), &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ | KEY_SET_VALUE));
        if (!driver.Open()) {
            DebugTrace("cannot open a camera's driver key (error %u)", GetLastError());
            break;
        }
        std::string name;
        DWORD size = 0;
        // Asking without a buffer only tests that DescPatched exists; its value does not matter. A
        // camera that has it, or has no FriendlyName text, is passed over.
        if (RegQueryValueExA(driver.get(), "DescPatched", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS ||
            !ReadText(driver.get(), "FriendlyName", name))
            continue;
        // A driver name equal to the description has not been told apart yet. A lone camera keeps
        // it and is only marked; with two cameras "Name" becomes "Name #2". A name that already
        // differs is used as it stands.
        if (name == description) {
            if (count == 1) {
                WriteDword(driver.get(), "DescPatched", 1);
                break;
            }
            name = WithCount(name, count);
        }
        Key captureKey;
        if (!OpenCaptureInterfaceKey(set.Handle(), &device, captureKey)) {
            DebugTrace("cannot open a camera's capture interface key (error %u)", GetLastError());
            // Nothing has been written for this camera so far, so it stays unmarked and a later
            // call can try it again, while the search goes on to the next one.
            continue;
        }
        WriteText(captureKey.get(), "FriendlyName", name);
        if (!SetupDiSetDeviceRegistryPropertyA(set.Handle(), &device, SPDRP_DEVICEDESC,
                                               reinterpret_cast<const BYTE *>(name.c_str()),
                                               static_cast<DWORD>(name.size() + 1)))
            DebugTrace("cannot set a camera's description (error %u)", GetLastError());
        WriteText(driver.get(), "FriendlyName", name);
        WriteText(driver.get(), "DriverDesc", name);
        // The mark makes later calls skip this camera, and the break leaves any further unmarked
        // one to a later call.
        WriteDword(driver.get(), "DescPatched", 1);
        break;
    }
    return count;
}

void SetStillImageLabels()
{
    HINSTANCE resources;
    {
        State &s = state();
        const std::lock_guard guard(s.lock);
        // The handle is copied so that the lock is free during the slow device and registry work.
        // Detach must not run meanwhile, as it unloads the module.
        resources = s.resources;
    }
    if (resources == nullptr)
        return;
    DeviceSet set(&GUID_DEVCLASS_IMAGE, 0);
    for (SP_DEVINFO_DATA device : set.Devices()) {
        std::string maker = TextProperty(set.Handle(), &device, SPDRP_MFG);
        // Upper-cases ASCII letters alone, 'a' (97) to 'A' (65), whatever the locale, so that the
        // maker compares without regard to case.
        for (char &c : maker)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (!IsCamera(set.Handle(), &device) || maker != "ORVANTA LABS")
            continue;
        Key driver(SetupDiOpenDevRegKey(set.Handle(), &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ));
        if (!driver.Open())
            continue;
        const std::pair<UINT, const char *> labels[] = {{LaunchAppLabel, "Events\\LaunchApp"},
                                                        {NewPictureLabel, "Events\\NewPicture"}};
        for (const auto &[id, subKey] : labels) {
            char text[MAX_PATH] = {};
            Key event;
            // The sub-keys come with the driver package; they are never made here.
            if (LoadStringA(resources, id, text, sizeof text) > 0 &&
                RegOpenKeyExA(driver.get(), subKey, 0, KEY_SET_VALUE, event.Out()) == ERROR_SUCCESS)
                WriteText(event.get(), nullptr, text);
        }
    }
}

// The result tells whether the library could be loaded: 0 when it is missing, 1 otherwise. A
// missing entry is traced and still gives 1.
int RegisterApplication(const char *application)
{
    AppRegistrationRecord record = MakeRegistrationRecord(application);
    HMODULE module = LoadLibraryA("RVRegApp.dll");
    if (module == nullptr) {
        DebugTrace("RVRegApp.dll is missing: the application is not registered");
        return 0;
    }
    decltype(&RVRegAppEntryPointEx) entry = nullptr;
    if (win32::Bind(module, installer::exports::RegisterApplication, entry))
        entry(&record);
    else
        DebugTrace("RVRegApp.dll has no registration entry");
    FreeLibrary(module);
    return 1;
}

void PostInstallWork(HWND, bool startWizard)
{
    // Comes first because the wizard needs the number of cameras: with two it is started with
    // "/d:2".
    const int count = PatchFriendlyNames();
    RegisterApplication(ApplicationId);
    if (ResourcesLoaded())
        SetStillImageLabels();
    if (startWizard)
        Launch(WizardProgram, {"/s", "/first", "/d:" + std::to_string(count)});
}

// The first camera found decides: 1 when the machine must restart, 0 when its driver is loaded, -1
// for anything else, including no camera. RunOnceOrStart takes these same values.
int QueryCameraStatus()
{
    DeviceSet set(nullptr, DIGCF_ALLCLASSES);
    for (SP_DEVINFO_DATA device : set.Devices()) {
        if (!IsCamera(set.Handle(), &device))
            continue;
        ULONG status = 0, problem = 0;
        if (CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0) != CR_SUCCESS) {
            DebugTrace("cannot read the camera's status");
            return -1;
        }
        // Tested before the loaded flag, so a camera that has both reports the restart.
        if (status & DN_NEED_RESTART)
            return 1;
        return (status & DN_DRIVER_LOADED) ? 0 : -1;
    }
    DebugTrace("no camera is installed");
    return -1;
}

// With status 1 the wizard is put off to the next start of the system, with 0 it starts now, and
// any other status does nothing at all. In the first two cases the service is started even if the
// wizard could not be arranged.
void RunOnceOrStart(int status, int count)
{
    if (status == 1) {
        Key key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, RunOnceKey, 0, KEY_SET_VALUE, key.Out()) == ERROR_SUCCESS) {
            // The system itself will run this command, so it takes the system's path and not the
            // host's. The quotes keep a path with spaces in one piece.
            const std::string path = SystemProgramPath(WizardProgram);
            if (!path.empty())
                WriteText(key.get(), RunOnceName, "\"" + path + "\" /d:" + std::to_string(count));
        } else {
            DebugTrace("cannot open the run-once key");
        }
    } else if (status == 0) {
        Launch(WizardProgram, {"/s", "/first", "/d:" + std::to_string(count)});
    } else {
        return;
    }
    StartHalService();
}

void StartHalService()
{
    ControlService(HalService, true);
    // A start request returns before the service is fully up; the caller is held for two seconds,
    // whether or not the request succeeded.
    Sleep(2000);
}

void StopStillImageMonitoring()
{
    const int kind = OsKind();
    // Kinds 2 and 16, Windows 98 and Me, have a monitor program that is told to quit; the NT kinds
    // 4, 8 and 32 have a service to stop. On kinds 0 and 1 nothing happens.
    if (kind == 2 || kind == 16)
        Launch(StillMonitor, {"-q"});
    else if (kind == 4 || kind == 8 || kind == 32)
        ControlService(StillService, false);
}

void StartStillImageMonitoring()
{
    const int kind = OsKind();
    if (kind == 2 || kind == 16) {
        Launch(StillMonitor, {});
    } else if (kind == 4 || kind == 8 || kind == 32) {
        ControlService(StillService, true);
        Sleep(2000);
    }
}

void ShowWaitBox(HWND parent)
{
    State &s = state();
    // Held while the dialog is created, so two callers cannot both find no box and open one each.
    const std::lock_guard guard(s.lock);
    if (s.resources == nullptr || s.waitBox != nullptr)
        return;
    s.waitBox = CreateDialogFromResource(s.resources, WaitBoxDialog, parent);
    if (s.waitBox == nullptr)
        DebugTrace("the wait box does not open (error %u)", GetLastError());
}

void CloseWaitBox()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    if (s.waitBox != nullptr)
        DestroyWindow(s.waitBox);
    s.waitBox = nullptr;
}

// Works out the system once and keeps it. Version 4.0 of the 9x family gives 1, 4.10 gives 2 and
// 4.90 gives 16; NT 4 gives 4, 5.0 gives 8 and a later 5.x gives 32. Anything else is 0.
int OsKind()
{
    State &s = state();
    {
        const std::lock_guard guard(s.lock);
        if (s.osKind >= 0)
            return s.osKind;
    }
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    // This 0 is not stored, so the next call asks again, unlike the 0 of an unknown version.
    if (!GetVersionExA(&info))
        return 0;
    int kind = 0;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMajorVersion == 4)
        kind = info.dwMinorVersion < 10 ? 1 : info.dwMinorVersion < 90 ? 2 : 16;
    else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 4)
        kind = 4;
    else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5)
        kind = info.dwMinorVersion == 0 ? 8 : 32;
    const std::lock_guard guard(s.lock);
    s.osKind = kind;
    return kind;
}

void NoteInstallationSeen()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    s.installationSeen = true;
}

bool TakeInstallationSeen()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    // Read and cleared under one lock, so a noted installation is reported to one caller only.
    return std::exchange(s.installationSeen, false);
}

// The count from the last PatchFriendlyNames that could list the devices; 0 before that and after
// Detach.
int LastCameraCount()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    return s.cameraCount;
}

std::string SystemProgramPath(const char *program)
{
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, sizeof folder);
    // When the buffer is too small the call returns the length it needs, so a length at or above
    // the size means the folder was not written.
    if (length == 0 || length >= sizeof folder)
        return {};
    const std::string path = std::string(folder) + "\\" + program;
    return path.size() < MAX_PATH ? path : std::string();
}

// Empty when the system path cannot be formed or HostPath has no counterpart for it, which Launch
// takes as a failure.
std::string HostProgramPath(const char *program)
{
    const std::string path = SystemProgramPath(program);
    const auto host = path.empty() ? std::nullopt : HostPath(path);
    return host ? host->string() : std::string();
}

} // namespace rvcampn
