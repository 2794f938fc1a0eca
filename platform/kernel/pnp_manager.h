#pragma once

// The Plug and Play manager's side, played for tests and hosts. Bus drivers
// report their physical devices here; the manager adds the function driver
// and sends the requests of a script (start, queries, stop, removal,
// surprise removal, usage notifications, capability and state queries) one
// at a time to the top of the device's stack, at passive level as the
// system process, and waits for each. SendAsync sends one from a thread of
// its own, for tests that act while a request waits.

#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/irp.h"

#pragma GCC visibility push(default)

namespace kernel {

enum class PnpRequest {
    Start,
    QueryStop,
    CancelStop,
    Stop,
    QueryRemove,
    CancelRemove,
    Remove,
    SurpriseRemoval,
    QueryCapabilities,
    QueryDeviceState,
    PagingFileAdded,
    PagingFileRemoved,
    HibernationFileAdded,
    HibernationFileRemoved,
    DumpFileAdded,
    DumpFileRemoved,
};

const char *PnpRequestName(PnpRequest request);

class PnpManager {
public:
    PnpManager() = default;
    PnpManager(const PnpManager &) = delete;
    PnpManager &operator=(const PnpManager &) = delete;

    // The bus's side: a physical device with its instance path
    // ("USB\VID_0B97&PID_7762\1"), and its end.
    void RegisterPhysicalDevice(PDEVICE_OBJECT physicalDevice, const std::string &instancePath);
    void PhysicalDeviceGone(PDEVICE_OBJECT physicalDevice);
    // Empty for a device the manager does not know.
    std::string InstancePath(PDEVICE_OBJECT physicalDevice) const;

    NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physicalDevice);
    NTSTATUS SendRequest(PDEVICE_OBJECT physicalDevice, PnpRequest request);
    std::future<NTSTATUS> SendAsync(PDEVICE_OBJECT physicalDevice, PnpRequest request);
    // Stops at the first failure; the statuses of the requests sent.
    std::vector<NTSTATUS> Play(PDEVICE_OBJECT physicalDevice, const std::vector<PnpRequest> &script);

    // What the last capability and state queries answered.
    DEVICE_CAPABILITIES CapabilitiesOf(PDEVICE_OBJECT physicalDevice) const;
    ULONG DeviceStateOf(PDEVICE_OBJECT physicalDevice) const;
    // IoInvalidateDeviceState calls so far; each queues a state query on the
    // scheduler.
    size_t StateInvalidations(PDEVICE_OBJECT physicalDevice) const;
    void InvalidateDeviceState(PDEVICE_OBJECT physicalDevice);

private:
    struct Node {
        std::string instancePath;
        DEVICE_CAPABILITIES capabilities{};
        ULONG state = 0;
        size_t invalidations = 0;
    };

    mutable std::mutex mutex_;
    std::map<PDEVICE_OBJECT, Node> nodes_;
};

} // namespace kernel

#pragma GCC visibility pop
