/*
 * Turns the topology categories of an adapter into enabled device interfaces and answers the
 * opens, closes and property requests that reach its class device. PublishFilter registers the
 * links and enters the adapter in a table keyed by class device; WithdrawFilter takes the entry
 * out and disables the links. Create and control requests look the adapter up in that table under
 * its lock and end with STATUS_DEVICE_REMOVED when it has no entry. Property requests go through
 * ks::AnswerProperty, with the minidriver's own table and a handler that passes them on as stream
 * requests.
 */
#include "platform/streaming/ks_filter.h"

#include <map>
#include <mutex>

#include "platform/kernel/devices.h"
#include "platform/kernel/interfaces.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/rtl.h"
#include "platform/kernel/wdm.h"
#include "platform/registry/value.h"
#include "platform/streaming/ks_property.h"

namespace streaming {

namespace {

// The link texts are kept because withdrawal needs them again to disable the same interfaces.
struct Published {
    Adapter *adapter;
    std::vector<std::u16string> links;
};

std::mutex &PublishedLock()
{
    static std::mutex lock;
    return lock;
}

// By class device: the adapter object goes at removal while the device
// may live on for a handle still open.
std::map<PDEVICE_OBJECT, Published> &published()
{
    // Callers hold PublishedLock for as long as they use the table or an iterator into it.
    static std::map<PDEVICE_OBJECT, Published> table;
    return table;
}

// Returns the status from its parameter, since the IRP must not be touched once IoCompleteRequest
// has run.
NTSTATUS CompleteIrp(PIRP irp, NTSTATUS status, ULONG_PTR information = 0)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

Adapter *PublishedAdapter(PDEVICE_OBJECT fdo)
{
    const std::lock_guard lock(PublishedLock());
    const auto it = published().find(fdo);
    return it == published().end() ? nullptr : it->second.adapter;
}

// Cuts the instance part off at the last backslash: "USB\VID_F1C7&PID_401A\1" gives
// "USB\VID_F1C7&PID_401A". A path without a backslash comes back whole.
std::string HardwareIdOf(const std::string &instancePath)
{
    const size_t cut = instancePath.rfind('\\');
    return cut == std::string::npos ? instancePath : instancePath.substr(0, cut);
}

} // namespace

std::string FilterInterfaceKey(std::string_view path)
{
    if (!path.starts_with("\\\\?\\") && !path.starts_with("\\??\\"))
        return {};
    // Both accepted prefixes are four characters long, so one cut serves the user-mode and the
    // kernel form.
    std::string_view rest = path.substr(4);
    // The reference behind the link names no key of its own.
    if (const size_t cut = rest.find('\\'); cut != std::string_view::npos)
        rest = rest.substr(0, cut);
    // The class GUID has to be the last thing in the text: 32 digits, 4 hyphens and 2 braces make
    // 38 characters. Only the length is checked, not the digits.
    const size_t brace = rest.rfind('{');
    if (brace == std::string_view::npos || rest.size() - brace != 38)
        return {};
    return "Machine\\System\\CurrentControlSet\\Control\\DeviceClasses\\" + std::string(rest.substr(brace)) + "\\##?#" +
           std::string(rest) + "\\Device Parameters";
}

void PublishFilter(Adapter *adapter)
{
    const HW_STREAM_DESCRIPTOR *d = adapter->Descriptor();
    if (d == nullptr || d->StreamHeader.Topology == nullptr)
        return;
    kernel::Machine &machine = kernel::Machine::Current();
    const std::string instance = machine.Pnp().InstancePath(adapter->PhysicalDevice());
    // The installation's name for the device, else its description, else
    // its hardware id.
    std::u16string friendlyName = registry::ToUtf16(HardwareIdOf(instance));
    // The later value wins, so FriendlyName replaces DeviceDesc; a missing, empty or non-string
    // value leaves the name found so far.
    for (const char *value : {"DeviceDesc", "FriendlyName"}) {
        const auto written = machine.Registry().value("Machine\\System\\CurrentControlSet\\Enum\\" + instance, value);
        if (const auto text = written ? written->AsString() : std::nullopt; text && !text->empty())
            friendlyName = *text;
    }
    Published entry{adapter, {}};
    const auto *topology = static_cast<const KSTOPOLOGY *>(d->StreamHeader.Topology);
    static const std::u16string global = u"GLOBAL";
    // UNICODE_STRING lengths count bytes, so the six characters of "GLOBAL" give 12.
    UNICODE_STRING reference{static_cast<USHORT>(global.size() * 2), static_cast<USHORT>(global.size() * 2),
                             const_cast<PWSTR>(global.c_str())};
    for (ULONG i = 0; i < topology->CategoriesCount; ++i) {
        UNICODE_STRING link{};
        // A category that can't be registered is skipped and the others are still published.
        if (!NT_SUCCESS(
                IoRegisterDeviceInterface(adapter->PhysicalDevice(), &topology->Categories[i], &reference, &link)))
            continue;
        IoSetDeviceInterfaceState(&link, TRUE);
        // Length is in bytes, hence the division; the text is copied out before the link's buffer
        // is freed.
        const std::u16string text(link.Buffer, link.Length / sizeof(WCHAR));
        RtlFreeUnicodeString(&link);
        const std::string key = FilterInterfaceKey(registry::ToUtf8(text));
        machine.Registry().CreateKey(key);
        // What the installation wrote into the interface key stands.
        if (!machine.Registry().value(key, "FriendlyName"))
            machine.Registry().SetValue(key, "FriendlyName", registry::Value::String(friendlyName));
        entry.links.push_back(text);
    }
    const std::lock_guard lock(PublishedLock());
    // Publishing again for the same class device replaces its entry.
    published()[adapter->ClassDevice()] = std::move(entry);
}

void WithdrawFilter(Adapter *adapter)
{
    std::vector<std::u16string> links;
    {
        const std::lock_guard lock(PublishedLock());
        const auto it = published().find(adapter->ClassDevice());
        if (it == published().end())
            return;
        // The links are moved out so that the lock isn't held during the I/O manager calls below;
        // with the entry erased, new requests are already refused.
        links = std::move(it->second.links);
        published().erase(it);
    }
    for (std::u16string &text : links) {
        UNICODE_STRING link{static_cast<USHORT>(text.size() * 2), static_cast<USHORT>(text.size() * 2), text.data()};
        IoSetDeviceInterfaceState(&link, FALSE);
    }
}

std::span<const KSPROPERTY_SET> DevicePropertyTable(Adapter *adapter)
{
    const HW_STREAM_DESCRIPTOR *d = adapter->Descriptor();
    const auto *sets = d == nullptr ? nullptr
                                    : static_cast<const KSPROPERTY_SET *>(d->StreamHeader.DevicePropertiesArray);
    // Without a descriptor or property array the table is empty, and AnswerProperty then finds no
    // property in it.
    return {sets, sets == nullptr ? 0 : d->StreamHeader.NumDevPropArrayEntries};
}

ks::PropertyHandler DevicePropertyHandler(Adapter *adapter)
{
    // The handler holds the bare adapter pointer, so it must not be used after the adapter is
    // gone.
    return [adapter](bool set, STREAM_PROPERTY_DESCRIPTOR &descriptor, ULONG &transferred) {
        return adapter->AdapterRequest(
            set ? SRB_SET_DEVICE_PROPERTY : SRB_GET_DEVICE_PROPERTY,
            [&descriptor](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.PropertyInfo = &descriptor; }, &transferred);
    };
}

NTSTATUS DispatchFilterCreate(PDEVICE_OBJECT fdo, PIRP irp)
{
    return CompleteIrp(irp, PublishedAdapter(fdo) != nullptr ? STATUS_SUCCESS : STATUS_DEVICE_REMOVED);
}

// Needs no table lookup, so a handle still open after withdrawal can be closed.
NTSTATUS DispatchFilterClose(PDEVICE_OBJECT, PIRP irp) { return CompleteIrp(irp, STATUS_SUCCESS); }

NTSTATUS DispatchFilterControl(PDEVICE_OBJECT fdo, PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (stack->Parameters.DeviceIoControl.IoControlCode != IOCTL_KS_PROPERTY)
        return CompleteIrp(irp, STATUS_INVALID_DEVICE_REQUEST);
    Adapter *adapter = PublishedAdapter(fdo);
    if (adapter == nullptr)
        return CompleteIrp(irp, STATUS_DEVICE_REMOVED);
    const auto *input = static_cast<const uint8_t *>(stack->Parameters.DeviceIoControl.Type3InputBuffer);
    // A null pointer counts as length zero whatever the caller stated, which makes the span empty;
    // an empty input is then refused as too short for a KSPROPERTY.
    const ULONG inputLength = input == nullptr ? 0 : stack->Parameters.DeviceIoControl.InputBufferLength;
    auto *output = static_cast<uint8_t *>(irp->UserBuffer);
    const ULONG outputLength = output == nullptr ? 0 : stack->Parameters.DeviceIoControl.OutputBufferLength;
    ULONG returned = 0;
    const NTSTATUS status = ks::AnswerProperty(
        DevicePropertyTable(adapter), std::span<const uint8_t>(input, inputLength),
        std::span<uint8_t>(output, outputLength), returned, DevicePropertyHandler(adapter));
    // The count goes out with failures and warnings too, because a size query returns the needed
    // size along with STATUS_BUFFER_OVERFLOW.
    return CompleteIrp(irp, status, returned);
}

} // namespace streaming
