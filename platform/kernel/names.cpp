#include "platform/kernel/names.h"

#include <algorithm>

#include "platform/kernel/machine.h"
#include "platform/kernel/status.h"

namespace kernel {

namespace {

// Length is in bytes, hence the division. A null string becomes an empty view, which AddLink
// refuses as not absolute.
std::u16string_view View(PCUNICODE_STRING s)
{
    if (s == nullptr || s->Buffer == nullptr)
        return {};
    return {s->Buffer, s->Length / sizeof(WCHAR)};
}

bool IsAbsolute(std::u16string_view name) { return name.size() > 1 && name.front() == u'\\'; }

} // namespace

std::u16string ObjectNames::Key(std::u16string_view name)
{
    std::u16string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; });
    if (upper.starts_with(u"\\??\\"))
        upper = u"\\DOSDEVICES\\" + upper.substr(4);
    return upper;
}

NTSTATUS ObjectNames::AddDevice(std::u16string_view name, PDEVICE_OBJECT device)
{
    if (!IsAbsolute(name))
        return STATUS_OBJECT_NAME_INVALID;
    const std::lock_guard lock(mutex_);
    return devices_.emplace(Key(name), device).second ? STATUS_SUCCESS : STATUS_OBJECT_NAME_COLLISION;
}

void ObjectNames::ForgetDevice(PDEVICE_OBJECT device)
{
    const std::lock_guard lock(mutex_);
    std::erase_if(devices_, [device](const auto &entry) { return entry.second == device; });
}

NTSTATUS ObjectNames::AddLink(std::u16string_view link, std::u16string_view target)
{
    if (!IsAbsolute(link) || !IsAbsolute(target))
        return STATUS_OBJECT_NAME_INVALID;
    const std::lock_guard lock(mutex_);
    // The target need not exist yet, since it is stored as a name. emplace leaves an existing link
    // as it is, so a duplicate is a collision and not a replacement.
    return links_.emplace(Key(link), Key(target)).second ? STATUS_SUCCESS : STATUS_OBJECT_NAME_COLLISION;
}

NTSTATUS ObjectNames::RemoveLink(std::u16string_view link)
{
    const std::lock_guard lock(mutex_);
    return links_.erase(Key(link)) > 0 ? STATUS_SUCCESS : STATUS_OBJECT_NAME_NOT_FOUND;
}

std::optional<PDEVICE_OBJECT> ObjectNames::Device(std::u16string_view name) const
{
    const std::lock_guard lock(mutex_);
    const auto it = devices_.find(Key(name));
    if (it == devices_.end())
        return std::nullopt;
    return it->second;
}

std::optional<PDEVICE_OBJECT> ObjectNames::ResolveUserPath(std::u16string_view path) const
{
    constexpr std::u16string_view prefix = u"\\\\.\\";
    if (!path.starts_with(prefix) || path.size() == prefix.size())
        return std::nullopt;
    std::u16string target;
    {
        // The lock ends with this block because Device takes the same mutex; the target is copied
        // out for that reason.
        const std::lock_guard lock(mutex_);
        const auto it = links_.find(Key(u"\\DosDevices\\" + std::u16string(path.substr(prefix.size()))));
        if (it == links_.end())
            return std::nullopt;
        target = it->second;
    }
    // Only one link is followed: a target that is itself a link is not among the devices and gives
    // nothing.
    return Device(target);
}

size_t ObjectNames::Links() const
{
    const std::lock_guard lock(mutex_);
    return links_.size();
}

} // namespace kernel

NTSTATUS IoCreateSymbolicLink(PUNICODE_STRING symbolicLinkName, PUNICODE_STRING deviceName)
{
    return kernel::Machine::Current().Names().AddLink(kernel::View(symbolicLinkName), kernel::View(deviceName));
}

NTSTATUS IoDeleteSymbolicLink(PUNICODE_STRING symbolicLinkName)
{
    return kernel::Machine::Current().Names().RemoveLink(kernel::View(symbolicLinkName));
}
