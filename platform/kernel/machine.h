#pragma once

// One emulated machine: the pool, the trace sink, the virtual clock, the
// scheduler, the registry, the device interfaces, the loaded drivers and the
// three managers that play the platform's side (I/O for user-mode clients,
// Plug and Play, power). The routines of the driver model work on the
// machine that exists; there is at most one per process at a time.
//
// Waits that have no time-out keep their meaning, but with a watchdog set a
// wait (of any kind) that lasts longer than the watchdog in real time stops
// the machine, so that a hang fails a test instead of the whole run.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/scheduler.h"
#include "platform/kernel/trace.h"
#include "platform/registry/store.h"

#pragma GCC visibility push(default)

namespace kernel {

class DeviceInterfaces;
class IoManager;
class ObjectNames;
class SystemFiles;
class UserMemory;
class PnpManager;
class PowerManager;

struct MachineOptions {
    // The machine folder, which holds the registry's store file; none keeps
    // the registry in memory.
    std::filesystem::path folder;
    SchedulerMode scheduler = SchedulerMode::Worker;
    // Zero: waits without a time-out wait for ever.
    std::chrono::milliseconds watchdog{0};
    // The driver model's version that IoIsWdmVersionAvailable compares with.
    UCHAR wdmMajor = 1;
    UCHAR wdmMinor = 0x30;
    // The folder that \SystemRoot maps to; none: file creation fails.
    std::filesystem::path systemRoot;
    // The clock follows real time (a ticker thread advances it every
    // millisecond), for a host such as the desk program; tests keep the
    // virtual clock they advance themselves.
    bool realTimeClock = false;
};

class Machine {
public:
    // Stops (bugcheck) when another machine exists or the registry's store
    // file cannot be read.
    explicit Machine(MachineOptions options = {});
    // Runs what waits on the scheduler and unloads every driver.
    ~Machine();
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    // The machine that exists; stops when there is none.
    static Machine &Current();
    static Machine *CurrentOrNone();

    Pool &pool() { return pool_; }
    TraceSink &Trace() { return trace_; }
    Clock &clock() { return clock_; }
    Scheduler &scheduler() { return *scheduler_; }
    registry::Store &Registry() { return *registry_; }
    DeviceInterfaces &Interfaces() { return *interfaces_; }
    IoManager &Io() { return *io_; }
    PnpManager &Pnp() { return *pnp_; }
    PowerManager &Power() { return *power_; }
    ObjectNames &Names() { return *names_; }
    UserMemory &userMemory() { return *userMemory_; }
    SystemFiles &Files() { return *files_; }

    std::chrono::milliseconds Watchdog() const { return options_.watchdog; }
    void SetWdmVersion(UCHAR major, UCHAR minor);
    bool WdmVersionAvailable(UCHAR major, UCHAR minor) const;

    // Loads a driver from its shared library (entry "DriverEntry") under a
    // service name, with the service key
    // \Registry\Machine\System\CurrentControlSet\Services\<name>; none,
    // with the status, when the library, its entry or the entry fails.
    PDRIVER_OBJECT LoadDriver(const std::string &service, const std::filesystem::path &library, NTSTATUS &status);
    // A driver whose entry is in the calling program (the bus drivers).
    PDRIVER_OBJECT LoadDriver(const std::string &service, PDRIVER_INITIALIZE entry, NTSTATUS &status);
    // Calls the driver's unload routine and frees the driver object; its
    // devices must be gone once the routine has run.
    void UnloadDriver(PDRIVER_OBJECT driver);

    PEPROCESS SystemProcess() { return system_.get(); }
    // A new simulated process with its own identity.
    PEPROCESS CreateProcess(const std::string &name);

private:
    struct LoadedDriver;

    PDRIVER_OBJECT StartDriver(const std::string &service, PDRIVER_INITIALIZE entry, void *library, NTSTATUS &status);

    MachineOptions options_;
    Pool pool_;
    TraceSink trace_;
    Clock clock_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<registry::Store> registry_;
    std::unique_ptr<DeviceInterfaces> interfaces_;
    std::unique_ptr<IoManager> io_;
    std::unique_ptr<PnpManager> pnp_;
    std::unique_ptr<PowerManager> power_;
    std::unique_ptr<ObjectNames> names_;
    std::unique_ptr<UserMemory> userMemory_;
    std::unique_ptr<SystemFiles> files_;
    std::atomic<bool> ticking_{false};
    std::thread ticker_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<LoadedDriver>> drivers_;
    std::unique_ptr<KPROCESS> system_;
    std::vector<std::unique_ptr<KPROCESS>> processes_;
    ULONG nextProcessId_ = 8;
};

// Makes a thread act for a simulated process for the scope's life.
class ProcessScope {
public:
    explicit ProcessScope(PEPROCESS process);
    ~ProcessScope();
    ProcessScope(const ProcessScope &) = delete;
    ProcessScope &operator=(const ProcessScope &) = delete;

private:
    PEPROCESS previous_;
};

// Sets the calling thread's interrupt level for the scope's life, without
// the platform's raise-only rule: for harness code that plays a bus or a
// worker running at a level.
class IrqlScope {
public:
    explicit IrqlScope(KIRQL irql);
    ~IrqlScope();
    IrqlScope(const IrqlScope &) = delete;
    IrqlScope &operator=(const IrqlScope &) = delete;

private:
    KIRQL previous_;
};

} // namespace kernel

#pragma GCC visibility pop
