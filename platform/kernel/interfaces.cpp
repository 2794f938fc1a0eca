/*
 * Keeps a table of device interfaces, keyed by link name and guarded by one mutex.
 * RegisterInterface adds an entry switched off, SetState switches it on or off, and Paths and
 * Resolve pass over entries that are off. Names are stored with the kernel prefix; Paths gives
 * them out with the user prefix, and Resolve turns either form back into the stored one before it
 * compares.
 */
#include "platform/kernel/interfaces.h"

#include <algorithm>

#include "platform/kernel/status.h"
#include "platform/registry/value.h"

namespace kernel {

namespace {

// Folds ASCII letters only, whatever the locale, and leaves the bytes of longer UTF-8 characters
// as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Both prefixes are four characters long, and Resolve depends on that when it cuts either of them
// off.
constexpr std::string_view KernelPrefix = "\\??\\";
constexpr std::string_view UserPrefix = "\\\\?\\";

} // namespace

std::string DeviceInterfaces::RegisterInterface(PDEVICE_OBJECT physicalDevice, const std::string &instancePath,
                                                const GUID &cls, std::u16string_view reference)
{
    std::string link(KernelPrefix);
    // Backslashes in the instance path become #, as in A\B\1 to A#B#1, so that the next backslash
    // after the prefix can only begin the reference or a file name.
    for (const char c : instancePath)
        link += c == '\\' ? '#' : c;
    link += '#' + GuidText(cls);
    if (!reference.empty())
        link += '\\' + registry::ToUtf8(reference);
    const std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry &e) { return SameText(e.link, link); });
    // A name registered before keeps its entry, with its device and its enabled state, so
    // registering again does not switch an interface off.
    if (it == entries_.end())
        entries_.push_back({physicalDevice, cls, link, false});
    return link;
}

NTSTATUS DeviceInterfaces::SetState(std::string_view kernelLink, bool enable)
{
    const std::lock_guard lock(mutex_);
    for (auto &e : entries_) {
        if (SameText(e.link, kernelLink)) {
            e.enabled = enable;
            return STATUS_SUCCESS;
        }
    }
    return STATUS_OBJECT_NAME_NOT_FOUND;
}

void DeviceInterfaces::Forget(PDEVICE_OBJECT physicalDevice)
{
    const std::lock_guard lock(mutex_);
    // Removes every interface of the device, enabled or not; their links then no longer resolve.
    std::erase_if(entries_, [&](const Entry &e) { return e.physicalDevice == physicalDevice; });
}

std::vector<std::string> DeviceInterfaces::Paths(const GUID &cls) const
{
    const std::lock_guard lock(mutex_);
    std::vector<std::string> list;
    for (const auto &e : entries_) {
        if (e.enabled && e.cls == cls)
            list.push_back(std::string(UserPrefix) + e.link.substr(KernelPrefix.size()));
    }
    return list;
}

std::optional<DeviceInterfaces::Opened> DeviceInterfaces::Resolve(std::u16string_view path) const
{
    std::string text = registry::ToUtf8(path);
    if (text.starts_with(UserPrefix) || text.starts_with(KernelPrefix))
        text = std::string(KernelPrefix) + text.substr(4);
    else
        return std::nullopt;
    const std::lock_guard lock(mutex_);
    for (const auto &e : entries_) {
        // The stored link has to match the start of the path, so a path shorter than the link is
        // passed over before the comparison.
        if (!e.enabled || text.size() < e.link.size() ||
            !SameText(std::string_view(text).substr(0, e.link.size()), e.link))
            continue;
        const std::string rest = text.substr(e.link.size());
        // What follows the link must be nothing or begin with a backslash. A link ending in } thus
        // matches a path that goes on with }\file, but not one that goes on with }x. The remainder
        // is returned with its backslash.
        if (!rest.empty() && rest.front() != '\\')
            continue;
        return Opened{e.physicalDevice, registry::ToUtf16(rest)};
    }
    return std::nullopt;
}

bool DeviceInterfaces::Enabled(std::string_view kernelLink) const
{
    const std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry &e) { return e.enabled && SameText(e.link, kernelLink); });
}

} // namespace kernel
