/*
 * Boots, shares and ends the single emulated machine of the process. Get, Hold and Boot all lead
 * to the static Start, which refuses a second machine and publishes the new one in RunningSlot
 * only after StartUp has made the folders, the kernel machine and the bus and has plugged the
 * devices listed in the hardware file. Each such device goes through Plug, which loads its model
 * library, and then Start, Attach and Driver, which find its service in the registry and load the
 * driver. End, called directly or by the last Release, empties the slot and lets Stop undo the
 * boot in a fixed order. One mutex guards the slot, the holder count and the boot counter.
 */
#include "platform/services/process_machine.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "camera/contracts/simulated_model.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/registry/store.h"
#include "platform/registry/value.h"
#include "platform/services/service_manager.h"
#include "platform/usb/bus.h"
#include "platform/usb/device.h"
#include "platform/win32/folders.h"
#include "platform/win32/last_error.h"

namespace services {

namespace {

// Ends in a separator because an instance path such as "USB\\Y\\1" is appended directly; the
// resulting key holds the device's "Service" and "FriendlyName".
constexpr const char *EnumKey = "Machine\\System\\CurrentControlSet\\Enum\\";

// Keys a fresh system has, which installations open and never make.
constexpr const char *SystemKeys[] = {
    "Machine\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "Machine\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "Machine\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm",
};

// Not recursive: a function that holds it must let go before it calls another that locks, which is
// why Get and Release close an inner block first.
std::mutex &Lock()
{
    static std::mutex mutex;
    return mutex;
}

// A plain pointer that owns the machine by convention: Start releases its unique_ptr into it and
// End takes it back into one.
ProcessMachine *&RunningSlot()
{
    static ProcessMachine *machine = nullptr;
    return machine;
}

// "\r" is among the blanks so that files with CRLF line ends give the same parts. Text of blanks
// alone gives an empty string.
std::string Trimmed(const std::string &s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    const size_t last = s.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

} // namespace

std::filesystem::path InstalledFolder()
{
    Dl_info info{};
    // Asks the loader which file holds the address of a function of this library, so the answer is
    // the library's own folder and not that of the executable. An empty path when the loader
    // cannot tell.
    if (::dladdr(reinterpret_cast<void *>(&ParseHardware), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path();
}

std::filesystem::path MachineFolder(const std::filesystem::path &programFolder, const char *named)
{
    // A variable set to nothing counts as not set.
    if (named != nullptr && *named != '\0')
        return named;
    const std::filesystem::path windows = programFolder.parent_path();
    // Both names must match, in capitals: "/srv/m/WINDOWS/SYSTEM32" gives "/srv/m", but
    // "/opt/SYSTEM32" gives "/opt/SYSTEM32/machine".
    if (programFolder.filename() == "SYSTEM32" && windows.filename() == "WINDOWS")
        return windows.parent_path();
    return programFolder / "machine";
}

std::filesystem::path MachineFolder()
{
    std::error_code error;
    return MachineFolder(std::filesystem::read_symlink("/proc/self/exe", error).parent_path(),
                         std::getenv("CALVANE_MACHINE_FOLDER"));
}

std::vector<HardwareLine> ParseHardware(const std::string &text)
{
    std::vector<HardwareLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Split at the first "="; a second one lands in the model, which is then no plain name, so
        // the line is dropped.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        HardwareLine parsed{Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1))};
        // A model names a library of the program folder, never a path.
        const bool plainModel = !parsed.model.empty() &&
                                std::all_of(parsed.model.begin(), parsed.model.end(), [](char c) {
                                    // The cast is needed because isalnum is undefined for negative
                                    // values, which a plain char can have.
                                    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
                                });
        if (!parsed.hardwareId.empty() && plainModel)
            lines.push_back(std::move(parsed));
    }
    return lines;
}

ProcessMachine *ProcessMachine::Get(std::string &why)
{
    {
        const std::lock_guard guard(Lock());
        if (RunningSlot() != nullptr)
            return RunningSlot();
    }
    // The lock is free again here, so another thread may boot first; Start looks at the slot once
    // more under the lock and returns that machine if the folder is the same.
    return Start(MachineFolder(), {}, true, why);
}

ProcessMachine *ProcessMachine::Hold(std::string &why)
{
    ProcessMachine *machine = Get(why);
    const std::lock_guard guard(Lock());
    // Each successful Hold needs one Release: after two holds and one release the count is 1 and
    // the machine stays.
    if (machine != nullptr)
        ++machine->holders_;
    return machine;
}

void ProcessMachine::Release()
{
    {
        const std::lock_guard guard(Lock());
        ProcessMachine *machine = RunningSlot();
        // The order of the tests matters: the count goes down for a machine from Boot as well, and
        // lazy_ then keeps that one running at zero.
        if (machine == nullptr || --machine->holders_ > 0 || !machine->lazy_)
            return;
    }
    End();
}

ProcessMachine *ProcessMachine::Running()
{
    const std::lock_guard guard(Lock());
    return RunningSlot();
}

bool ProcessMachine::HasHardware()
{
    {
        const std::lock_guard guard(Lock());
        // A described device whose model did not load counts too, because Plug records it all the
        // same.
        if (RunningSlot() != nullptr)
            return !RunningSlot()->devices_.empty();
    }
    // With no hardware file the stream gives no text, no line is parsed and the answer is false.
    std::ifstream file(MachineFolder() / "hardware");
    std::stringstream content;
    content << file.rdbuf();
    return !ParseHardware(content.str()).empty();
}

ProcessMachine *ProcessMachine::Boot(const std::filesystem::path &folder, const BootSettings &settings,
                                     std::string &why)
{
    // Passing false for `lazy` marks the new machine as one that Release does not end.
    return Start(folder, settings, false, why);
}

ProcessMachine *ProcessMachine::Start(const std::filesystem::path &folder, const BootSettings &settings, bool lazy,
                                      std::string &why)
{
    // Held through the whole boot, so a second thread waits and then finds the finished machine,
    // never one half built.
    const std::lock_guard guard(Lock());
    if (RunningSlot() != nullptr) {
        // The running machine keeps the settings it was booted with; those passed now are not
        // applied. Two empty folders count as the same machine.
        if (RunningSlot()->folder_ == folder)
            return RunningSlot();
        why = "the emulated machine of " + RunningSlot()->folder_.string() + " runs in this program";
        return nullptr;
    }
    // Catches a kernel machine made directly, without this class, which the slot knows nothing of.
    if (kernel::Machine::CurrentOrNone() != nullptr) {
        why = "an emulated machine of a test rig runs in this program";
        return nullptr;
    }
    // make_unique cannot reach the private constructor. Until the release below, a failed StartUp
    // destroys the object on return.
    std::unique_ptr<ProcessMachine> machine(new ProcessMachine);
    if (!machine->StartUp(folder, settings, why))
        return nullptr;
    // The first machine gets 1, so the initial 0 of generation_ never stands for a booted one.
    static uint64_t booted = 0;
    machine->generation_ = ++booted;
    machine->lazy_ = lazy;
    RunningSlot() = machine.release();
    return RunningSlot();
}

std::string ProcessMachine::End()
{
    // The slot is emptied under the lock but Stop runs after it, so code that asks for Running
    // while the drivers stop gets none and does not block.
    std::unique_ptr<ProcessMachine> ended;
    {
        const std::lock_guard guard(Lock());
        ended.reset(RunningSlot());
        RunningSlot() = nullptr;
    }
    return ended != nullptr ? ended->Stop() : std::string();
}

bool ProcessMachine::StartUp(const std::filesystem::path &folder, const BootSettings &settings, std::string &why)
{
    folder_ = folder;
    kernel::MachineOptions options;
    options.realTimeClock = settings.realTimeClock;
    options.scheduler = settings.scheduler;
    if (!folder.empty()) {
        options.folder = folder / "registry";
        options.systemRoot = folder / "WINDOWS";
        std::error_code error;
        std::filesystem::create_directories(options.folder, error);
        std::filesystem::create_directories(options.systemRoot / "SYSTEM32", error);
        std::filesystem::create_directories(folder / "C", error);
        if (error) {
            why = "the machine folder " + folder.string() + " cannot be made: " + error.message();
            return false;
        }
    }
    // Must come before PlugDescribedDevices, whose drivers are loaded by service name.
    win32::ServiceManager::AddDriverFolder(InstalledFolder());
    machine_ = std::make_unique<kernel::Machine>(options);
    if (!folder.empty())
        win32::SetDriveFolder('C', folder / "C");
    for (const char *key : SystemKeys)
        machine_->Registry().CreateKey(key);
    bus_ = std::make_unique<usb::Bus>();
    // Last, because Plug needs the registry and PnP manager of machine_ as well as the bus.
    PlugDescribedDevices();
    return true;
}

void ProcessMachine::PlugDescribedDevices()
{
    if (folder_.empty())
        return;
    std::ifstream file(folder_ / "hardware");
    std::stringstream content;
    content << file.rdbuf();
    for (const HardwareLine &line : ParseHardware(content.str())) {
        // Each device is started before the next is plugged. One that has no model or fails to
        // start does not fail the boot.
        const BootDevice device = Plug(line);
        if (device.physicalDevice == nullptr)
            continue;
        if (const NTSTATUS status = Start(device.physicalDevice); !NT_SUCCESS(status))
            DbgPrint("machine: %s did not start (0x%08X)\n", device.instancePath.c_str(),
                     static_cast<unsigned>(status));
    }
}

BootDevice ProcessMachine::Plug(const HardwareLine &line, const std::string &friendlyName)
{
    // The status stays at "no such device" until Start is called for the device and succeeds or
    // gives another reason.
    BootDevice device{line.hardwareId, {}, nullptr, STATUS_NO_SUCH_DEVICE};
    const std::filesystem::path library = InstalledFolder() / ("lib" + line.model + ".so");
    // RTLD_LOCAL keeps the models apart, as each exports the same function name. RTLD_NOW makes a
    // library with unresolved functions fail here and not at a later call.
    void *model = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    decltype(&CreateSimulatedDevice) create = nullptr;
    if (model != nullptr)
        win32::BindOpened(model, simulated::exports::CreateSimulatedDevice, create);
    std::unique_ptr<usb::Device> simulated(create != nullptr ? create() : nullptr);
    // Kept even when the library lacks the function, so that Stop closes every handle opened. Two
    // devices of one model hold two handles, each closed once.
    if (model != nullptr)
        models_.push_back(model);
    if (simulated) {
        // The bus numbers its devices from 1 in the order they are plugged,
        // as the installation did, so the instance key is known beforehand.
        const std::string instance = line.hardwareId + "\\" + std::to_string(++plugged_);
        usb::PortOptions port;
        port.friendlyName = friendlyName.empty() ? machine_->Registry().Text(EnumKey + instance, "FriendlyName")
                                                 : friendlyName;
        device.physicalDevice = bus_->PlugIn(std::move(simulated), port);
    }
    if (device.physicalDevice != nullptr)
        device.instancePath = machine_->Pnp().InstancePath(device.physicalDevice);
    // The caller gets a copy; a later Start updates the status of the entry stored here, not of
    // that copy.
    devices_.push_back(device);
    return device;
}

NTSTATUS ProcessMachine::Start(PDEVICE_OBJECT physicalDevice)
{
    const std::string service = machine_->Registry().Text(EnumKey + machine_->Pnp().InstancePath(physicalDevice),
                                                          "Service");
    // A device whose instance key names no service is left plugged but without a driver.
    const NTSTATUS status = service.empty() ? STATUS_NO_SUCH_DEVICE : Attach(physicalDevice, service);
    for (BootDevice &device : devices_) {
        if (device.physicalDevice == physicalDevice)
            device.status = status;
    }
    return status;
}

void ProcessMachine::Describe(const HardwareLine &line)
{
    if (folder_.empty())
        return;
    // Appends, and changes nothing on the running machine. Describing the same id twice makes the
    // next boot plug two devices.
    std::ofstream file(folder_ / "hardware", std::ios::app);
    file << line.hardwareId << "=" << line.model << "\n";
}

// After End, machine_ is already null and this second Stop does nothing.
ProcessMachine::~ProcessMachine() { Stop(); }

std::string ProcessMachine::Stop()
{
    if (!machine_)
        return {};
    // The drivers let their devices go before the bus and the machine end.
    for (PDEVICE_OBJECT device : attached_)
        machine_->Pnp().SendRequest(device, kernel::PnpRequest::Remove);
    attached_.clear();
    bus_.reset();
    // Stops what the service manager started on this machine.
    for (const std::string &service : win32::ServiceManager::RunningDrivers())
        win32::ServiceManager::StopDriver(service);
    win32::ServiceManager::MachineEnding();
    // Queued work runs out before the pool is read, so that what it still frees is not reported as
    // left. The text has to be taken before the reset, as the pool belongs to the machine.
    machine_->scheduler().Drain();
    std::string left = machine_->pool().DescribeOutstanding();
    machine_.reset();
    if (!folder_.empty())
        win32::SetDriveFolder('C', {});
    // Comes after the bus has gone: the simulated devices it was given run code from these
    // libraries.
    for (void *model : models_)
        ::dlclose(model);
    models_.clear();
    return left;
}

PDRIVER_OBJECT ProcessMachine::Driver(const std::string &service, NTSTATUS &status)
{
    if (PDRIVER_OBJECT driver = win32::ServiceManager::DriverOf(service)) {
        status = STATUS_SUCCESS;
        return driver;
    }
    // Stands when the manager or the service cannot be opened.
    status = STATUS_OBJECT_NAME_NOT_FOUND;
    SC_HANDLE manager = win32::OpenSCManagerA(nullptr, nullptr, win32::SC_MANAGER_CONNECT);
    SC_HANDLE handle = manager != nullptr ? win32::OpenServiceA(manager, service.c_str(), win32::SERVICE_START)
                                          : nullptr;
    // The last error is read at once, before the closing calls below can change it.
    if (handle != nullptr && !win32::StartServiceA(handle, 0, nullptr))
        status = win32::GetLastError() == win32::ERROR_FILE_NOT_FOUND ? STATUS_OBJECT_NAME_NOT_FOUND
                                                                      : STATUS_UNSUCCESSFUL;
    if (handle != nullptr)
        win32::CloseServiceHandle(handle);
    if (manager != nullptr)
        win32::CloseServiceHandle(manager);
    // What counts is whether the driver is there now, so one that is running gives success even if
    // the start call failed.
    PDRIVER_OBJECT driver = win32::ServiceManager::DriverOf(service);
    if (driver != nullptr)
        status = STATUS_SUCCESS;
    return driver;
}

NTSTATUS ProcessMachine::Attach(PDEVICE_OBJECT physicalDevice, const std::string &service)
{
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    PDRIVER_OBJECT driver = Driver(service, status);
    if (driver == nullptr)
        return status;
    // Nothing is recorded when the driver refuses the device. Once it has taken it, the device
    // stays in attached_ even if the start request fails, so that Detach or Stop still sends it a
    // removal.
    status = machine_->Pnp().AddDevice(driver, physicalDevice);
    if (!NT_SUCCESS(status))
        return status;
    // A device its driver took is removed when it leaves or the machine ends.
    attached_.push_back(physicalDevice);
    return machine_->Pnp().SendRequest(physicalDevice, kernel::PnpRequest::Start);
}

void ProcessMachine::Detach(PDEVICE_OBJECT physicalDevice)
{
    // Taking it off the list first keeps Stop from sending the device a second removal.
    const bool taken = std::erase(attached_, physicalDevice) != 0;
    // A device no driver took goes with the unplug itself.
    bus_->PullOut(physicalDevice);
    if (!taken)
        return;
    machine_->Pnp().SendRequest(physicalDevice, kernel::PnpRequest::SurpriseRemoval);
    machine_->Pnp().SendRequest(physicalDevice, kernel::PnpRequest::Remove);
}

} // namespace services
