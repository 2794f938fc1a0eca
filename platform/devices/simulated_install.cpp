/*
 * Installs a simulated device from a parsed DriverPackage. RunDeviceInstall creates the services
 * and the device's record, loads the co-installers and finds the device in a setup device set,
 * calls the co-installers, writes the package's values, keys and folders, starts the device
 * through a hook and then lets the co-installers finish. Session owns the loaded modules and the
 * device set and logs each co-installer call in the outcome. The registry is reached both as the
 * machine's store and through the Win32 calls, with UserPath turning store paths into Win32 ones.
 */
#include "platform/devices/simulated_install.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/kernel/machine.h"
#include "platform/kernel/system_files.h"
#include "platform/registry/value.h"
#include "platform/registry/views.h"
#include "platform/services/service_manager.h"
#include "platform/win32/modules.h"
#include "platform/win32/registry.h"

namespace devices {
namespace {

using namespace win32;

// Plain data that may be copied freely; the Session holding it frees the handle. wantsPost is set
// when the first call asks for post-processing.
struct CoInstaller {
    std::string module;
    HMODULE handle = nullptr;
    CoInstallerProc entry = nullptr;
    bool wantsPost = false;
};

} // namespace

void InstallServices(const DriverPackage &package)
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr)
        return;
    // CreateServiceA returns null for a name that exists, so nothing is closed and the loop goes
    // on. A failure here is not reported to the caller.
    for (const auto &[name, image] : package.services) {
        // A service that is there already is kept, as setup keeps it.
        if (SC_HANDLE service = CreateServiceA(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                               SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                               image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr))
            CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

namespace {

// The store's "Machine\..." is HKEY_LOCAL_MACHINE's "...".
std::string UserPath(const std::string &storePath)
{
    // The extra 1 drops the '\' after the root: "Machine\System\X" becomes "System\X".
    return storePath.substr(std::string_view(registry::MachineRoot).size() + 1);
}

void WriteDriverKey(const DriverPackage &package, const std::string &driverKey)
{
    HKEY key = nullptr;
    // Opens and does not create, so InstallDevice must have made the driver key before.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UserPath(driverKey).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    for (const auto &v : package.driverValues) {
        if (v.isDword)
            RegSetValueExA(key, v.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&v.number),
                           sizeof v.number);
        else
            RegSetValueExA(key, v.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(v.text.c_str()),
                           static_cast<DWORD>(v.text.size() + 1));
    }
    for (const auto &path : package.driverSubkeys) {
        HKEY sub = nullptr;
        if (RegCreateKeyExA(key, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) == ERROR_SUCCESS)
            RegCloseKey(sub);
    }
    RegCloseKey(key);
}

// The driver's own keys and folders, which it expects to find made.
void MakeMachineKeysAndFolders(const DriverPackage &package, kernel::Machine &machine)
{
    for (const auto &key : package.machineKeys)
        machine.Registry().CreateKey("Machine\\" + key);
    for (const auto &folder : package.systemFolders) {
        if (const auto host = machine.Files().HostPath(u"\\SystemRoot\\" + registry::ToUtf16(folder))) {
            // A folder that exists already is no error, and one that cannot be made does not stop
            // the install.
            std::error_code ignored;
            std::filesystem::create_directories(*host, ignored);
        }
    }
}

// Needs the instance key that InstallDevice makes; when it cannot be opened, no mark is written.
void MarkRestart(const std::string &instancePath)
{
    HKEY key = nullptr;
    const std::string path = UserPath(std::string(EnumKey) + "\\" + instancePath);
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    const DWORD one = 1;
    RegSetValueExA(key, "NeedsRestart", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), sizeof one);
    RegCloseKey(key);
}

// The set element of the device whose driver key setup made.
bool FindElement(HDEVINFO set, const std::string &driverKey, SP_DEVINFO_DATA &device)
{
    // Cuts ClassKey and its '\' off, leaving "{class}\0000", the form in which InstallDevice
    // stores the Driver value that SPDRP_DRIVER reads.
    const std::string driver = driverKey.substr(std::string(ClassKey).size() + 1);
    // SetupDiEnumDeviceInfo requires cbSize to be set before the call. On success the matching
    // element is left in device.
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        // Zeroed, and passed as one byte shorter below, so the text is terminated whatever is
        // written to it.
        char text[MAX_PATH] = {};
        if (SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_DRIVER, nullptr, reinterpret_cast<LPBYTE>(text),
                                              sizeof text - 1, nullptr) &&
            strcasecmp(text, driver.c_str()) == 0)
            return true;
    }
    return false;
}

class Session {
public:
    Session(InstallOutcome &outcome) : outcome_(outcome) {}
    // Runs on the early returns of RunDeviceInstall too, so a co-installer list loaded halfway or
    // a set without the device is still released.
    ~Session()
    {
        for (auto &c : coInstallers_) {
            if (c.handle != nullptr)
                FreeLibrary(c.handle);
        }
        if (set_ != INVALID_HANDLE_VALUE)
            SetupDiDestroyDeviceInfoList(set_);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    DWORD Load(const DriverPackage &package)
    {
        for (const auto &c : package.coInstallers) {
            CoInstaller loaded{c.module};
            loaded.handle = LoadLibraryA(c.module.c_str());
            if (loaded.handle == nullptr)
                return ERROR_MOD_NOT_FOUND;
            // Stored before the entry is looked up, so the destructor frees the module even when
            // the entry is not found.
            coInstallers_.push_back(loaded);
            coInstallers_.back().entry = reinterpret_cast<CoInstallerProc>(
                GetProcAddress(loaded.handle, c.entry.c_str()));
            if (coInstallers_.back().entry == nullptr)
                return ERROR_PROC_NOT_FOUND;
        }
        return NO_ERROR;
    }

    bool Open(const DriverPackage &package, const std::string &driverKey)
    {
        // Without DIGCF_PRESENT the set also holds devices that are installed but not present, as
        // this one may be before it is started.
        set_ = SetupDiGetClassDevsA(&package.classGuid, nullptr, nullptr, 0);
        return set_ != INVALID_HANDLE_VALUE && FindElement(set_, driverKey, device_);
    }

    DWORD Call(CoInstaller &c, DI_FUNCTION function, bool post, DWORD result)
    {
        COINSTALLER_CONTEXT_DATA context{post ? TRUE : FALSE, result, nullptr};
        // Logged before the call, so the entry is there whatever the co-installer returns.
        // DIF_INSTALLDEVICE is 2, so its first call reads as the module name followed by "2 pre".
        outcome_.calls.push_back(c.module + " " + std::to_string(function) + (post ? " post" : " pre"));
        return c.entry(function, set_, &device_, &context);
    }

    std::vector<CoInstaller> coInstallers_;

private:
    InstallOutcome &outcome_;
    HDEVINFO set_ = INVALID_HANDLE_VALUE;
    SP_DEVINFO_DATA device_{};
};

} // namespace

InstallOutcome RunDeviceInstall(const DriverPackage &package, const std::string &instancePath,
                                const InstallHooks &hooks)
{
    InstallOutcome outcome;
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    // Checked first, so without a machine nothing is written.
    if (machine == nullptr) {
        outcome.error = ERROR_INVALID_DATA;
        return outcome;
    }
    InstallServices(package);
    DeviceRecord record{instancePath,        package.classGuid,    package.className, package.hardwareIds,
                        package.description, package.manufacturer, package.service,   package.interfaces};
    // Must come before session.Open, which looks for the device by this driver key. The key stays
    // in the outcome when a later step fails.
    outcome.driverKey = InstallDevice(machine->Registry(), record);

    // Declared after outcome, which it refers to, and so destroyed before it.
    Session session(outcome);
    if (const DWORD error = session.Load(package); error != NO_ERROR) {
        outcome.error = error;
        return outcome;
    }
    if (!session.Open(package, outcome.driverKey)) {
        outcome.error = ERROR_INVALID_DATA;
        return outcome;
    }
    // By reference, so that wantsPost is kept for the second round. Any other error ends the
    // install before the package's values are written or the device is started.
    for (auto &c : session.coInstallers_) {
        const DWORD result = session.Call(c, DIF_INSTALLDEVICE, false, NO_ERROR);
        if (result == ERROR_DI_POSTPROCESSING_REQUIRED) {
            c.wantsPost = true;
        } else if (result != NO_ERROR) {
            outcome.error = result;
            return outcome;
        }
    }

    // Values, keys and folders are in place before the start hook runs, so the driver can find
    // them.
    WriteDriverKey(package, outcome.driverKey);
    MakeMachineKeysAndFolders(package, *machine);
    // The hook is called only when it is set and the package does not ask for a restart; otherwise
    // the device is marked to start later.
    const StartOutcome started = !package.restart && hooks.start ? hooks.start(instancePath)
                                                                 : StartOutcome::NeedsRestart;
    if (started == StartOutcome::NeedsRestart)
        MarkRestart(instancePath);
    // A needed restart counts as success; only a failed start becomes an error. The co-installers
    // see this result in their post-processing call.
    const DWORD result = started == StartOutcome::Failed ? ERROR_GEN_FAILURE : NO_ERROR;

    // Post-processing runs in the reverse order of the first calls.
    for (auto it = session.coInstallers_.rbegin(); it != session.coInstallers_.rend(); ++it) {
        if (it->wantsPost)
            session.Call(*it, DIF_INSTALLDEVICE, true, result);
    }
    // Comes after all post-processing and goes to every co-installer, whether it asked for that or
    // not. The modules are still loaded, as Session frees them on return.
    for (auto &c : session.coInstallers_)
        session.Call(c, DIF_DESTROYPRIVATEDATA, false, NO_ERROR);
    outcome.error = result;
    return outcome;
}

} // namespace devices
