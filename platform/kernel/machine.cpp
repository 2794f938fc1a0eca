/*
 * Brings up and tears down the one emulated machine of a process, runs drivers in it and tracks
 * which simulated process a thread acts for. The constructor publishes the machine in an atomic
 * pointer, and the free routines reach it through Machine::Current. Both LoadDriver forms end in
 * StartDriver, which lists a driver only once its entry has succeeded; UnloadDriver takes it off
 * the list before calling its unload routine. The mutex guards the model version, the driver list
 * and the process list, and is not held while driver entry or unload code runs.
 */
#include "platform/kernel/machine.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/interfaces.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/names.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/power_manager.h"
#include "platform/kernel/rtl.h"
#include "platform/kernel/system_files.h"
#include "platform/kernel/user_memory.h"
#include "platform/registry/value.h"

namespace kernel {

namespace {

std::atomic<Machine *> currentMachine{nullptr};
thread_local PEPROCESS currentProcess = nullptr;

constexpr CSHORT TypeDriver = 4;

// Fills every dispatch slot before the driver's entry runs, so a request the driver did not
// provide for fails cleanly instead of calling a null pointer. The status is returned as a
// constant because the IRP may be gone once it is completed.
NTSTATUS RefuseRequest(PDEVICE_OBJECT, PIRP irp)
{
    irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
}

} // namespace

// The driver object's UNICODE_STRINGs point into these strings, so they must live as long as the
// object and stay unchanged. Each record is held by pointer, which keeps the object's address
// valid when the driver list grows.
struct Machine::LoadedDriver {
    DRIVER_OBJECT object{};
    DRIVER_EXTENSION extension{};
    std::u16string name;         // "\Driver\<service>"
    std::u16string registryPath; // the service key
    std::u16string service;
    void *library = nullptr;
};

Machine::Machine(MachineOptions options)
    : options_(std::move(options)),
      scheduler_(std::make_unique<Scheduler>(options_.scheduler)),
      interfaces_(std::make_unique<DeviceInterfaces>()),
      io_(std::make_unique<IoManager>()),
      pnp_(std::make_unique<PnpManager>()),
      power_(std::make_unique<PowerManager>()),
      names_(std::make_unique<ObjectNames>()),
      userMemory_(std::make_unique<UserMemory>()),
      files_(std::make_unique<SystemFiles>(options_.systemRoot)),
      system_(std::make_unique<KPROCESS>())
{
    Machine *none = nullptr;
    // Publishes this machine only if no other is there. The managers are built earlier, in the
    // initializer list, so their constructors cannot reach this machine through Machine::Current.
    if (!currentMachine.compare_exchange_strong(none, this))
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "a second machine in one process");
    system_->UniqueProcessId = 4;
    std::strncpy(system_->ImageFileName, "System", sizeof system_->ImageFileName - 1);
    if (options_.folder.empty()) {
        registry_ = registry::Store::InMemory();
    } else {
        std::string error;
        registry_ = registry::Store::Open(options_.folder, error);
        if (!registry_)
            BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, ("the machine's registry: " + error).c_str());
    }
    clock_.AddListener([this](LONGLONG now) { power_->Tick(now); });
    if (options_.realTimeClock) {
        // Set before the thread starts, or its loop could see false and end at once.
        ticking_ = true;
        ticker_ = std::thread([this] {
            auto last = std::chrono::steady_clock::now();
            while (ticking_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const auto now = std::chrono::steady_clock::now();
                // Advances by the time that really passed, not by a fixed millisecond: a sleep
                // that takes 3 ms moves the clock 3 ms, so late wake-ups lose nothing.
                clock_.Advance(now - last);
                last = now;
            }
        });
    }
}

Machine::~Machine()
{
    // The ticker goes first, so that the clock no longer raises power ticks while the parts they
    // use are taken down.
    ticking_ = false;
    if (ticker_.joinable())
        ticker_.join();
    scheduler_->Drain();
    io_.reset();
    // A second drain runs whatever was queued while the I/O manager was being destroyed.
    scheduler_->Drain();
    // Drivers go in reverse order of loading. UnloadDriver removes the entry from the list, which
    // is what ends this loop.
    while (!drivers_.empty())
        UnloadDriver(&drivers_.back()->object);
    scheduler_.reset();
    // Cleared last because unload routines and drained work still need Machine::Current. The
    // remaining members are destroyed after this point, so their destructors must not call it.
    currentMachine = nullptr;
}

Machine &Machine::Current()
{
    Machine *machine = currentMachine.load();
    if (machine == nullptr)
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "a kernel routine called without a machine");
    return *machine;
}

Machine *Machine::CurrentOrNone() { return currentMachine.load(); }

void Machine::SetWdmVersion(UCHAR major, UCHAR minor)
{
    const std::lock_guard lock(mutex_);
    options_.wdmMajor = major;
    options_.wdmMinor = minor;
}

bool Machine::WdmVersionAvailable(UCHAR major, UCHAR minor) const
{
    const std::lock_guard lock(mutex_);
    // A higher major version wins whatever the minor is. With the default 1.0x30, asking for
    // 1.0x20 gives true and asking for 2.0 gives false.
    return options_.wdmMajor > major || (options_.wdmMajor == major && options_.wdmMinor >= minor);
}

PDRIVER_OBJECT Machine::LoadDriver(const std::string &service, const std::filesystem::path &library, NTSTATUS &status)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a run; like any
    // other dlopen failure, it is reported as "not found". RTLD_LOCAL keeps one driver's symbols
    // from satisfying another's.
    void *handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        status = STATUS_OBJECT_NAME_NOT_FOUND;
        return nullptr;
    }
    auto entry = reinterpret_cast<PDRIVER_INITIALIZE>(::dlsym(handle, "DriverEntry"));
    if (entry == nullptr) {
        ::dlclose(handle);
        status = STATUS_INVALID_PARAMETER;
        return nullptr;
    }
    // StartDriver takes over the library handle: it closes it if the entry fails and otherwise
    // keeps it until the driver is unloaded.
    return StartDriver(service, entry, handle, status);
}

PDRIVER_OBJECT Machine::LoadDriver(const std::string &service, PDRIVER_INITIALIZE entry, NTSTATUS &status)
{
    return StartDriver(service, entry, nullptr, status);
}

PDRIVER_OBJECT Machine::StartDriver(const std::string &service, PDRIVER_INITIALIZE entry, void *library,
                                    NTSTATUS &status)
{
    auto driver = std::make_unique<LoadedDriver>();
    driver->service = registry::ToUtf16(service);
    driver->name = u"\\Driver\\" + driver->service;
    driver->registryPath = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + driver->service;
    driver->library = library;
    // Created before the entry runs, so the driver can open the path it is given. The key stays in
    // the registry even if the entry then fails.
    registry_->CreateKey("Machine\\System\\CurrentControlSet\\Services\\" + service);
    DRIVER_OBJECT &object = driver->object;
    object.Type = TypeDriver;
    object.Size = sizeof(DRIVER_OBJECT);
    object.DriverExtension = &driver->extension;
    driver->extension.DriverObject = &object;
    RtlInitUnicodeString(&driver->extension.ServiceKeyName, driver->service.c_str());
    RtlInitUnicodeString(&object.DriverName, driver->name.c_str());
    for (auto &dispatch : object.MajorFunction)
        dispatch = RefuseRequest;
    // This structure ends with the call, while the text it points to lives on in the driver's
    // record.
    UNICODE_STRING registryPath;
    RtlInitUnicodeString(&registryPath, driver->registryPath.c_str());
    {
        const ProcessScope scope(system_.get());
        status = entry(&object, &registryPath);
    }
    if (!NT_SUCCESS(status)) {
        if (library != nullptr)
            ::dlclose(library);
        return nullptr;
    }
    // Taken only after the entry has returned, since the entry may ask for the model version,
    // which locks the same mutex.
    const std::lock_guard lock(mutex_);
    drivers_.push_back(std::move(driver));
    return &drivers_.back()->object;
}

void Machine::UnloadDriver(PDRIVER_OBJECT driver)
{
    // The record is moved out under the lock and used without it, so the unload routine may call
    // back into the machine. A pointer that is not in the list, such as a driver already unloaded,
    // is ignored.
    std::unique_ptr<LoadedDriver> loaded;
    {
        const std::lock_guard lock(mutex_);
        for (auto it = drivers_.begin(); it != drivers_.end(); ++it) {
            if (&(*it)->object == driver) {
                loaded = std::move(*it);
                drivers_.erase(it);
                break;
            }
        }
    }
    if (!loaded)
        return;
    // A legacy driver deletes its devices in its unload routine.
    if (driver->DriverUnload != nullptr) {
        const ProcessScope scope(system_.get());
        driver->DriverUnload(driver);
    }
    if (driver->DeviceObject != nullptr)
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "a driver unloaded while it still has devices");
    if (loaded->library != nullptr)
        ::dlclose(loaded->library);
}

PEPROCESS Machine::CreateProcess(const std::string &name)
{
    auto process = std::make_unique<KPROCESS>();
    std::strncpy(process->ImageFileName, name.c_str(), sizeof process->ImageFileName - 1);
    const std::lock_guard lock(mutex_);
    // Ids start at 8 and go up in steps of 4 (8, 12, 16), after the system process's 4. Processes
    // stay until the machine ends, so the returned pointer remains valid until then.
    process->UniqueProcessId = nextProcessId_;
    nextProcessId_ += 4;
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

// Scopes nest: each one remembers the process it replaced and puts it back, so they must end on
// the same thread in reverse order.
ProcessScope::ProcessScope(PEPROCESS process) : previous_(currentProcess) { currentProcess = process; }

ProcessScope::~ProcessScope() { currentProcess = previous_; }

} // namespace kernel

PEPROCESS IoGetCurrentProcess()
{
    if (kernel::currentProcess != nullptr)
        return kernel::currentProcess;
    return kernel::Machine::Current().SystemProcess();
}

PEPROCESS PsGetCurrentProcess() { return IoGetCurrentProcess(); }
