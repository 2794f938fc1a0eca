#pragma once

// The object namespace of the machine: devices created with a name
// ("\Device\RVCAM_CDI") and symbolic links to them ("\DosDevices\RVCAM_CDI",
// also spelt "\??\RVCAM_CDI"). User mode reaches a linked device as
// "\\.\RVCAM_CDI". Names compare without regard to case.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/objects.h"

#pragma GCC visibility push(default)

NTSTATUS IoCreateSymbolicLink(PUNICODE_STRING symbolicLinkName, PUNICODE_STRING deviceName);
NTSTATUS IoDeleteSymbolicLink(PUNICODE_STRING symbolicLinkName);

namespace kernel {

class ObjectNames {
public:
    ObjectNames() = default;
    ObjectNames(const ObjectNames &) = delete;
    ObjectNames &operator=(const ObjectNames &) = delete;

    // STATUS_OBJECT_NAME_COLLISION when the name is taken,
    // STATUS_OBJECT_NAME_INVALID when it is not an absolute name.
    NTSTATUS AddDevice(std::u16string_view name, PDEVICE_OBJECT device);
    void ForgetDevice(PDEVICE_OBJECT device);
    NTSTATUS AddLink(std::u16string_view link, std::u16string_view target);
    NTSTATUS RemoveLink(std::u16string_view link);

    // The device a "\\.\NAME" path names through its link; none otherwise.
    std::optional<PDEVICE_OBJECT> ResolveUserPath(std::u16string_view path) const;
    // The device of a "\Device\..." name.
    std::optional<PDEVICE_OBJECT> Device(std::u16string_view name) const;
    size_t Links() const;

private:
    // Upper case; the "\??\" spelling of a link becomes "\DosDevices\".
    static std::u16string Key(std::u16string_view name);

    mutable std::mutex mutex_;
    std::map<std::u16string, PDEVICE_OBJECT> devices_;
    std::map<std::u16string, std::u16string> links_;
};

} // namespace kernel

#pragma GCC visibility pop
