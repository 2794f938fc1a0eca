#pragma once

// The power manager's side. Set and query requests are serialised per device
// object and kind (system, device): PoCallDriver holds a request while one
// of its kind is active at that device, and PoStartNextPowerIrp lets the
// next one go (from the scheduler). PoRequestPowerIrp requests are sent from
// the scheduler too. The harness sends system and device requests to a
// stack, records the states drivers report with PoSetPowerState, keeps the
// idle registrations (their counters count virtual seconds; a counter that
// reaches its conservation time asks for the registered state once, until
// PoSetDeviceBusy), and triggers a wake through the bus's wake source.

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/kernel/power.h"

#pragma GCC visibility push(default)

namespace kernel {

class PowerManager {
public:
    struct IdleRegistration {
        ULONG conservationTime;
        ULONG performanceTime;
        DEVICE_POWER_STATE state;
    };

    PowerManager();
    PowerManager(const PowerManager &) = delete;
    PowerManager &operator=(const PowerManager &) = delete;

    // Set or query power sent to the top of the stack; waits for the end.
    NTSTATUS SetSystemPower(PDEVICE_OBJECT physicalDevice, SYSTEM_POWER_STATE state);
    NTSTATUS QuerySystemPower(PDEVICE_OBJECT physicalDevice, SYSTEM_POWER_STATE state);
    NTSTATUS SetDevicePower(PDEVICE_OBJECT physicalDevice, DEVICE_POWER_STATE state);
    NTSTATUS QueryDevicePower(PDEVICE_OBJECT physicalDevice, DEVICE_POWER_STATE state);
    std::future<NTSTATUS> SendAsync(PDEVICE_OBJECT physicalDevice, UCHAR minorFunction, POWER_STATE_TYPE type,
                                    POWER_STATE state);

    // What drivers reported; PowerDeviceUnspecified / PowerSystemUnspecified
    // before any report.
    DEVICE_POWER_STATE DeviceStateOf(PDEVICE_OBJECT device) const;
    SYSTEM_POWER_STATE SystemState(PDEVICE_OBJECT device) const;
    // Power requests asked for with PoRequestPowerIrp so far.
    size_t RequestedIrps() const;
    std::optional<IdleRegistration> idleRegistration(PDEVICE_OBJECT physicalDevice) const;

    // The bus gives each physical device a wake source; TriggerWake calls it.
    // FALSE when the device has none or nothing waited for a wake.
    void SetWakeSource(PDEVICE_OBJECT physicalDevice, std::function<bool()> wake);
    bool TriggerWake(PDEVICE_OBJECT physicalDevice);

    // Runs the hook once, on the caller's thread, when a driver next asks
    // for a request of that minor function, before the request exists: a
    // test plays there what another processor does in that window.
    void OnNextRequest(UCHAR minorFunction, std::function<void()> hook);

    // The routines of power.h.
    NTSTATUS CallDriver(PDEVICE_OBJECT device, PIRP irp);
    void StartNext(PIRP irp);
    NTSTATUS Request(PDEVICE_OBJECT physicalDevice, UCHAR minorFunction, POWER_STATE state,
                     PREQUEST_POWER_COMPLETE completion, PVOID context, PIRP *irp);
    POWER_STATE SetState(PDEVICE_OBJECT device, POWER_STATE_TYPE type, POWER_STATE state);
    PULONG RegisterIdle(PDEVICE_OBJECT physicalDevice, ULONG conservation, ULONG performance, DEVICE_POWER_STATE state);
    // A device that is gone: its records end.
    void Forget(PDEVICE_OBJECT device);
    // The machine's clock calls it as time moves.
    void Tick(LONGLONG now);

private:
    struct Gate {
        bool busy[2] = {false, false};
        std::vector<PIRP> waiting[2];
    };
    struct Idle {
        IdleRegistration registration;
        ULONG counter = 0; // what the driver's pointer points at
    };
    struct RequestHook {
        UCHAR minorFunction;
        std::function<void()> run;
    };

    mutable std::mutex mutex_;
    std::map<PDEVICE_OBJECT, Gate> gates_;
    std::map<PDEVICE_OBJECT, DEVICE_POWER_STATE> deviceStates_;
    std::map<PDEVICE_OBJECT, SYSTEM_POWER_STATE> systemStates_;
    std::map<PDEVICE_OBJECT, std::unique_ptr<Idle>> idle_;
    std::map<PDEVICE_OBJECT, std::function<bool()>> wakeSources_;
    std::optional<RequestHook> requestHook_;
    size_t requested_ = 0;
    LONGLONG lastSecond_ = 0;
};

} // namespace kernel

#pragma GCC visibility pop
