#pragma once

// The machine's device interfaces: classes registered for physical devices,
// their symbolic links and whether each is enabled. Kernel links read
// "\??\<instance path with # for \>#{class}", user-mode paths the same with
// "\\?\" in front; both compare without regard to case. Only enabled
// interfaces are listed and can be opened.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/guid_text.h"
#include "platform/kernel/objects.h"

#pragma GCC visibility push(default)

namespace kernel {

class DeviceInterfaces {
public:
    struct Opened {
        PDEVICE_OBJECT physicalDevice;
        std::u16string rest; // the path behind the link, e.g. "\2"
    };

    DeviceInterfaces() = default;
    DeviceInterfaces(const DeviceInterfaces &) = delete;
    DeviceInterfaces &operator=(const DeviceInterfaces &) = delete;

    // The kernel link; the same one when the class is registered again.
    std::string RegisterInterface(PDEVICE_OBJECT physicalDevice, const std::string &instancePath, const GUID &cls,
                                  std::u16string_view reference);
    NTSTATUS SetState(std::string_view kernelLink, bool enable);
    // Forgets every interface of a device that is gone.
    void Forget(PDEVICE_OBJECT physicalDevice);

    // User-mode paths of the enabled interfaces of a class, oldest first.
    std::vector<std::string> Paths(const GUID &cls) const;
    // The device behind a user-mode path (an enabled link, then anything).
    std::optional<Opened> Resolve(std::u16string_view path) const;
    bool Enabled(std::string_view kernelLink) const;

private:
    struct Entry {
        PDEVICE_OBJECT physicalDevice;
        GUID cls;
        std::string link; // the kernel form
        bool enabled;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace kernel

#pragma GCC visibility pop
