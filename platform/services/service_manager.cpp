/*
 * Service calls work on two stores: the registry holds what is installed, and one process-wide
 * state holds the open handles and what is running. A start or stop takes the state's lock,
 * resolves its handle to a name, and reads the service's registry key before it reports or changes
 * the running set. Running entries belong to one machine, so the calls that look a service up
 * there first compare the current machine with the last one seen and drop the entries if it
 * changed. Starting a kernel driver turns its image path into a shared library for the machine to
 * load.
 */
#include "platform/services/service_manager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/kernel/machine.h"
#include "platform/registry/value.h"
#include "platform/win32/handle_table.h"
#include "platform/win32/library_files.h"
#include "platform/win32/registry.h"

namespace win32 {
namespace {

constexpr const char *ServicesKey = "System\\CurrentControlSet\\Services";

// Holds a name rather than a pointer to a service, so a handle outlives a machine change and the
// registry key is looked up again on use.
struct Handle {
    bool manager;
    std::string name; // as installed; empty for the manager
    DWORD access;
};

// Being in State::running is what makes a service running; there is no separate flag.
struct Running {
    DWORD type;
    PDRIVER_OBJECT driver; // kernel drivers only
};

struct State {
    // Helpers that take a State & expect the caller to hold this. The mutex is not recursive, so
    // they must not call a function that locks it again.
    std::mutex lock;
    kernel::Machine *machine = nullptr;
    std::map<std::string, Running> running; // by upper-cased name
    std::vector<std::string> starts;
    std::map<SC_HANDLE, Handle> handles;
    uintptr_t nextHandle = 0x5C00;
    std::vector<std::filesystem::path> folders;
    // The number written into the followed machine's registry. It is drawn from sessions below,
    // which is not reset, so two machines get different numbers.
    uint32_t session = 0;
    uint32_t sessions = 0;
};

State &state()
{
    static State s;
    return s;
}

// Works on ASCII letters whatever the locale: 'a' (97) less 32 is 'A' (65), and other characters
// pass unchanged. Upper case makes the key of State::running, so "rvcam_cdi" and "RVCAM_CDI" share
// one entry.
std::string Folded(std::string text, bool upper)
{
    std::transform(text.begin(), text.end(), text.begin(), [upper](char c) {
        if (upper)
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    });
    return text;
}

// What ran belongs to the machine it ran on. A machine made after another
// may take its address, so each machine seen gets a session number in its
// registry too.
void FollowMachine(State &s)
{
    static const std::string sessionKey = "Machine\\System\\CurrentControlSet\\Control\\ServiceManager";
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    // The state is kept when both the address and the stored number match. With no machine before
    // or now, null equal to null is enough.
    if (machine == s.machine &&
        (machine == nullptr || machine->Registry().value(sessionKey, "Session") == registry::Value::Dword(s.session)))
        return;
    s.machine = machine;
    // Dropped without unloading: the driver pointers belong to the machine left behind, which may
    // be gone.
    s.running.clear();
    s.starts.clear();
    if (machine == nullptr)
        return;
    s.session = ++s.sessions;
    machine->Registry().CreateKey(sessionKey);
    machine->Registry().SetValue(sessionKey, "Session", registry::Value::Dword(s.session));
}

// A handle of the wrong kind counts as invalid, like an unknown one. The result is a copy, so it
// stays usable when the map changes.
std::optional<Handle> HandleOf(State &s, SC_HANDLE handle, bool manager)
{
    const auto it = s.handles.find(handle);
    if (it == s.handles.end() || it->second.manager != manager)
        return Fail<std::optional<Handle>>(ERROR_INVALID_HANDLE);
    return it->second;
}

// The handle when it also carries the access right a call needs;
// ERROR_ACCESS_DENIED when it does not.
std::optional<Handle> HandleWith(State &s, SC_HANDLE handle, bool manager, DWORD right)
{
    std::optional<Handle> h = HandleOf(s, handle, manager);
    // One common bit is enough, so right has to be a single flag: SERVICE_ALL_ACCESS (0xF01FF)
    // passes for SERVICE_START (0x0010).
    if (h && (h->access & right) == 0)
        return Fail<std::optional<Handle>>(ERROR_ACCESS_DENIED);
    return h;
}

// A service's handle, on the machine of the moment, when it carries the
// right a call needs (with none, any handle of a service).
std::optional<Handle> ServiceOf(State &s, SC_HANDLE service, DWORD right = 0)
{
    FollowMachine(s);
    // Zero cannot go through HandleWith: access & 0 is 0 for every handle, so all would be
    // refused.
    return right == 0 ? HandleOf(s, service, false) : HandleWith(s, service, false, right);
}

SC_HANDLE NewHandle(State &s, Handle handle)
{
    const auto value = reinterpret_cast<SC_HANDLE>(s.nextHandle);
    // Values are not reused after a close, so a stale handle fails the lookup instead of reaching
    // a newer entry: 0x5C00, 0x5C04, 0x5C08.
    s.nextHandle += 4;
    s.handles.emplace(value, std::move(handle));
    return value;
}

// The name is appended to ServicesKey as a single key, so a separator would lead to a different
// one: "..\Enum" fails on its backslash. The longest name accepted has 255 characters.
bool ValidName(LPCSTR name)
{
    if (name == nullptr || *name == '\0')
        return false;
    const std::string_view text(name);
    return text.size() < 256 && text.find_first_of("\\/") == std::string_view::npos;
}

std::optional<DWORD> DwordValue(HKEY key, LPCSTR name)
{
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return std::nullopt;
    return value;
}

std::string TextValue(HKEY key, LPCSTR name)
{
    char text[MAX_PATH * 2] = {};
    DWORD type = 0;
    // One byte of the zeroed buffer is held back, so text stored without its terminator still
    // ends. REG_EXPAND_SZ text is returned unexpanded.
    DWORD size = sizeof text - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    return std::string(text, strnlen(text, size));
}

struct Installed {
    DWORD type;
    DWORD start;
    std::string image;
};

// A service is installed when its key holds a type.
std::optional<Installed> FindInstalled(const std::string &name)
{
    HKEY key = nullptr;
    const std::string path = std::string(ServicesKey) + "\\" + name;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<Installed> result;
    // A missing or mistyped Start reads as demand start. A missing ImagePath reads as empty text,
    // for which DriverLibrary finds nothing.
    if (const auto type = DwordValue(key, "Type"))
        result = Installed{*type, DwordValue(key, "Start").value_or(SERVICE_DEMAND_START), TextValue(key, "ImagePath")};
    RegCloseKey(key);
    return result;
}

// The type a status reports: an own-process service's where the registry
// no longer holds one.
DWORD InstalledType(const std::string &name)
{
    return FindInstalled(name).value_or(Installed{SERVICE_WIN32_OWN_PROCESS, 0, {}}).type;
}

// Kernel drivers are stopped at the machine's end: this is the only place
// that keeps them.
void Stop(State &s, std::map<std::string, Running>::iterator it)
{
    // The pointer is valid on s.machine alone, so FollowMachine has to run before the entry is
    // looked up. The iterator is dead after the erase.
    if (it->second.driver != nullptr)
        s.machine->UnloadDriver(it->second.driver);
    s.running.erase(it);
}

// "System32\DRIVERS\RvcamCd.sys" -> the folder's libRvcamCd.so
std::optional<std::filesystem::path> DriverLibrary(const std::string &image,
                                                   const std::vector<std::filesystem::path> &folders)
{
    // Without a separator the whole text is used, and without a dot nothing is cut.
    // "System32\DRIVERS\RvcamCd.sys" gives "RvcamCd.sys", then "rvcamcd".
    std::string base = image.substr(image.find_last_of("\\/") == std::string::npos ? 0 : image.find_last_of("\\/") + 1);
    base = Folded(base.substr(0, base.rfind('.')), false);
    if (base.empty())
        return std::nullopt;
    const auto files = LibraryFiles(base, folders, LibPrefix::Allowed);
    if (files.empty())
        return std::nullopt;
    return files.front();
}

// Overwrites the whole struct, so exit codes, checkpoint and wait hint read zero. No pending state
// is reported, as starts and stops finish within their call.
void Fill(SERVICE_STATUS *status, DWORD type, bool running)
{
    *status = {};
    status->dwServiceType = type;
    status->dwCurrentState = running ? SERVICE_RUNNING : SERVICE_STOPPED;
    status->dwControlsAccepted = running ? 1 : 0; // SERVICE_ACCEPT_STOP
}

} // namespace

SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR, DWORD access)
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    FollowMachine(s);
    // Tested before the machine, so another computer's name gives ERROR_INVALID_NAME even when no
    // machine exists.
    if (machineName != nullptr && *machineName != '\0')
        return Fail<SC_HANDLE>(ERROR_INVALID_NAME);
    if (s.machine == nullptr)
        return Fail<SC_HANDLE>(ERROR_FILE_NOT_FOUND);
    return NewHandle(s, Handle{true, {}, access});
}

SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD serviceType,
                         DWORD startType, DWORD errorControl, LPCSTR binaryPath, LPCSTR, LPDWORD, LPCSTR, LPCSTR,
                         LPCSTR)
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    if (!HandleWith(s, manager, true, SC_MANAGER_CREATE_SERVICE))
        return nullptr;
    if (!ValidName(name) || binaryPath == nullptr ||
        (serviceType != SERVICE_KERNEL_DRIVER && serviceType != SERVICE_WIN32_OWN_PROCESS) ||
        startType > SERVICE_DISABLED)
        return Fail<SC_HANDLE>(ERROR_INVALID_PARAMETER);
    // Has to come before the key is created: RegCreateKeyExA also opens an existing key, and the
    // writes below would then replace the installed service's values.
    if (FindInstalled(name))
        return Fail<SC_HANDLE>(ERROR_SERVICE_EXISTS);
    HKEY key = nullptr;
    const std::string path = std::string(ServicesKey) + "\\" + name;
    if (const LONG error = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr);
        error != ERROR_SUCCESS)
        return Fail<SC_HANDLE>(static_cast<DWORD>(error));
    const auto setText = [key](LPCSTR value, DWORD type, LPCSTR text) {
        // The size includes the terminating zero, which is part of the stored string data.
        RegSetValueExA(key, value, 0, type, reinterpret_cast<const BYTE *>(text), static_cast<DWORD>(strlen(text) + 1));
    };
    const auto setDword = [key](LPCSTR value, DWORD data) {
        RegSetValueExA(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&data), sizeof data);
    };
    setText("ImagePath", REG_EXPAND_SZ, binaryPath);
    setText("DisplayName", REG_SZ, displayName != nullptr ? displayName : name);
    setDword("ErrorControl", errorControl);
    setDword("Start", startType);
    // Written last: FindInstalled takes Type as the sign of an installed service, so the other
    // values are set before the key counts as one.
    setDword("Type", serviceType);
    RegCloseKey(key);
    return NewHandle(s, Handle{false, name, access});
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access)
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    if (!HandleOf(s, manager, true))
        return nullptr;
    if (!ValidName(name))
        return Fail<SC_HANDLE>(ERROR_INVALID_NAME);
    if (!FindInstalled(name))
        return Fail<SC_HANDLE>(ERROR_SERVICE_DOES_NOT_EXIST);
    // Keeps the caller's spelling, which is the one Starts reports.
    return NewHandle(s, Handle{false, name, access});
}

// Hands over the lock without holding it, unlike the other calls. A running service keeps running
// when its handle is closed.
BOOL CloseServiceHandle(SC_HANDLE handle)
{
    State &s = state();
    return CloseHandleIn(s.lock, s.handles, handle);
}

BOOL StartServiceA(SC_HANDLE service, DWORD, LPCSTR *)
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    const auto h = ServiceOf(s, service, SERVICE_START);
    if (!h)
        return FALSE;
    const auto service_ = FindInstalled(h->name);
    if (!service_ || s.machine == nullptr)
        return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
    // Recorded before the checks below, so a start refused as running, disabled or without an
    // image is listed too. A bad handle or a missing right has already returned.
    s.starts.push_back(h->name);
    const std::string key = Folded(h->name, true);
    if (s.running.count(key) != 0)
        return Fail(ERROR_SERVICE_ALREADY_RUNNING);
    if (service_->start == SERVICE_DISABLED)
        return Fail(ERROR_SERVICE_DISABLED);
    Running running{service_->type, nullptr};
    if (service_->type == SERVICE_KERNEL_DRIVER) {
        const auto library = DriverLibrary(service_->image, s.folders);
        if (!library)
            return Fail(ERROR_FILE_NOT_FOUND);
        NTSTATUS status = STATUS_SUCCESS;
        // Runs with the state lock held, so driver code called on this thread must not call back
        // into the service functions.
        running.driver = s.machine->LoadDriver(h->name, *library, status);
        if (running.driver == nullptr)
            return Fail(ERROR_GEN_FAILURE);
    }
    // Reached after a successful load, so a failed start leaves the service stopped and open to
    // another try.
    s.running.emplace(key, running);
    return TRUE;
}

BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS *status)
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    // Asks for no right yet: interrogating works with any service handle, and the stop right is
    // checked once the control is known.
    const auto h = ServiceOf(s, service);
    if (!h)
        return FALSE;
    // An unknown control wins over a null status: control 2 with a null status gives
    // ERROR_INVALID_SERVICE_CONTROL.
    if (status == nullptr || (control != SERVICE_CONTROL_STOP && control != SERVICE_CONTROL_INTERROGATE))
        return Fail(control != SERVICE_CONTROL_STOP && control != SERVICE_CONTROL_INTERROGATE
                        ? ERROR_INVALID_SERVICE_CONTROL
                        : ERROR_INVALID_PARAMETER);
    if (control == SERVICE_CONTROL_STOP && (h->access & SERVICE_STOP) == 0)
        return Fail(ERROR_ACCESS_DENIED);
    const auto it = s.running.find(Folded(h->name, true));
    const DWORD type = InstalledType(h->name);
    if (it == s.running.end()) {
        // The status is filled although the call fails, so the caller can still read
        // SERVICE_STOPPED. This holds for interrogation as well.
        Fill(status, type, false);
        return Fail(ERROR_SERVICE_NOT_ACTIVE);
    }
    if (control == SERVICE_CONTROL_STOP) {
        Stop(s, it);
        Fill(status, type, false);
        return TRUE;
    }
    Fill(status, type, true);
    return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS *status)
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    const auto h = ServiceOf(s, service);
    if (!h)
        return FALSE;
    if (status == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD type = InstalledType(h->name);
    // A stopped service is a successful answer here, while ControlService reports it as an error.
    Fill(status, type, s.running.count(Folded(h->name, true)) != 0);
    return TRUE;
}

void ServiceManager::AddDriverFolder(const std::filesystem::path &folder)
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    // Paths are compared as written, so two spellings of one folder count as two. Folders stay for
    // later machines.
    if (std::find(s.folders.begin(), s.folders.end(), folder) == s.folders.end())
        s.folders.push_back(folder);
}

size_t ServiceManager::OpenHandles()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    return s.handles.size();
}

std::vector<std::string> ServiceManager::Starts()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    FollowMachine(s);
    return s.starts;
}

// Null also for a running user-mode service, which has no driver.
PDRIVER_OBJECT ServiceManager::DriverOf(const std::string &name)
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    FollowMachine(s);
    const auto it = s.running.find(Folded(name, true));
    return it != s.running.end() ? it->second.driver : nullptr;
}

std::vector<std::string> ServiceManager::RunningDrivers()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    FollowMachine(s);
    std::vector<std::string> names;
    for (const auto &[name, running] : s.running) {
        // These are the map's keys, so the names come upper-cased and sorted, not as installed.
        // StopDriver folds its argument and accepts them as they are.
        if (running.driver != nullptr)
            names.push_back(name);
    }
    return names;
}

void ServiceManager::StopDriver(const std::string &name)
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    FollowMachine(s);
    if (const auto it = s.running.find(Folded(name, true)); it != s.running.end())
        Stop(s, it);
}

// Forgets drivers without unloading them, so running ones have to go through StopDriver first,
// while the machine can still unload them. The null machine makes the next FollowMachine treat any
// machine as new, even one whose registry holds the old session number. Open handles and folders
// stay.
void ServiceManager::MachineEnding()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    s.machine = nullptr;
    s.running.clear();
    s.starts.clear();
}

} // namespace win32
