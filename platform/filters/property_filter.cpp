/*
 * Turns property calls into KSPROPERTY requests that leave through the virtual SendProperty, and
 * turns the status that comes back into an HRESULT or a Win32 error. Request carries raw
 * property-set calls, GetItem and SetItem carry fixed records, and QueryRange joins two answers
 * fetched by Values and searched by FindList with a GetItem. Kernel feeds device requests into the
 * same SendProperty. Plug-in classes wait in one list under pluginLock until AddPlugins makes them
 * inside a filter, where QueryInterface asks them after the filter's own interfaces.
 */
#include "platform/filters/property_filter.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "camera/contracts/camera_driver.h"
#include "platform/com/apartment.h"
#include "platform/win32/last_error.h"

#include "platform/streaming/ks_property.h"

namespace filters {

// Success and informational statuses all become S_OK. Warnings count as failures:
// STATUS_BUFFER_OVERFLOW, 0x80000005, comes out as 0x90000005.
HRESULT ResultOf(NTSTATUS status)
{
    if (NT_SUCCESS(status))
        return com::S_OK;
    if (status == STATUS_NOT_FOUND)
        return com::E_PROP_ID_UNSUPPORTED;
    // The status itself, marked as one (facility bit).
    return static_cast<HRESULT>(static_cast<uint32_t>(status) | 0x10000000u);
}

bool PropertyFilter::Offers(const GUID &iid) const
{
    if (iid == IKsPropertySet::Iid)
        return offered_.propertySet;
    if (iid == IAMVideoProcAmp::Iid)
        return offered_.videoProcAmp;
    if (iid == IAMCameraControl::Iid)
        return offered_.cameraControl;
    // Only the three interfaces above can be withheld; an identifier without a switch is not held
    // back here.
    return true;
}

HRESULT PropertyFilter::Request(const GUID &set, ULONG id, ULONG flags, const void *instance, ULONG instanceBytes,
                                void *data, ULONG dataBytes, ULONG *returned)
{
    if ((instanceBytes > 0 && instance == nullptr) || (dataBytes > 0 && data == nullptr))
        return com::E_POINTER;
    // The instance data follows the identifier directly in one block: a 24-byte KSPROPERTY with 16
    // bytes of instance data makes a 40-byte request.
    std::vector<uint8_t> bytes(sizeof(KSPROPERTY) + instanceBytes);
    const KSPROPERTY property{set, id, flags};
    std::memcpy(bytes.data(), &property, sizeof property);
    if (instanceBytes > 0)
        std::memcpy(bytes.data() + sizeof property, instance, instanceBytes);
    ULONG got = 0;
    const NTSTATUS status = SendProperty(bytes, std::span<uint8_t>(static_cast<uint8_t *>(data), dataBytes), got);
    // The count is passed on for failures too, so a caller whose buffer was too small still sees
    // what SendProperty reported.
    if (returned != nullptr)
        *returned = got;
    return ResultOf(status);
}

HRESULT PropertyFilter::Set(const GUID &set, ULONG id, const void *instance, ULONG instanceBytes, void *data,
                            ULONG dataBytes)
{
    return Request(set, id, KSPROPERTY_TYPE_SET, instance, instanceBytes, data, dataBytes, nullptr);
}

HRESULT PropertyFilter::Get(const GUID &set, ULONG id, const void *instance, ULONG instanceBytes, void *data,
                            ULONG dataBytes, ULONG *returned)
{
    return Request(set, id, KSPROPERTY_TYPE_GET, instance, instanceBytes, data, dataBytes, returned);
}

HRESULT PropertyFilter::QuerySupported(const GUID &set, ULONG id, ULONG *support)
{
    if (support == nullptr)
        return com::E_POINTER;
    // A buffer of one ULONG asks for the access flags alone, without the member lists that Values
    // fetches. Bits other than get and set are masked off, and a failure reports no support.
    ULONG flags = 0;
    const HRESULT hr = Request(set, id, KSPROPERTY_TYPE_BASICSUPPORT, nullptr, 0, &flags, sizeof flags, nullptr);
    *support = com::SUCCEEDED(hr) ? flags & (KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET) : 0;
    return hr;
}

HRESULT PropertyFilter::GetItem(const GUID &set, LONG property, LONG *value, LONG *flags, ULONG *capabilities)
{
    if (value == nullptr || flags == nullptr)
        return com::E_POINTER;
    // One record is both the request and the value buffer, so the answer lands over the zeroed
    // fields behind the identifier. The caller's variables are written only on success.
    rvcamvd::ControlProperty record{{set, static_cast<ULONG>(property), KSPROPERTY_TYPE_GET}, 0, 0, 0, {}};
    ULONG returned = 0;
    const NTSTATUS status = SendProperty(std::span(reinterpret_cast<const uint8_t *>(&record), sizeof record),
                                         std::span(reinterpret_cast<uint8_t *>(&record), sizeof record), returned);
    if (!NT_SUCCESS(status))
        return ResultOf(status);
    *value = record.Value;
    *flags = static_cast<LONG>(record.Flags);
    if (capabilities != nullptr)
        *capabilities = record.Capabilities;
    return com::S_OK;
}

HRESULT PropertyFilter::SetItem(const GUID &set, LONG property, LONG value, LONG flags)
{
    rvcamvd::ControlProperty record{
        {set, static_cast<ULONG>(property), KSPROPERTY_TYPE_SET}, value, static_cast<ULONG>(flags), 0, {}};
    ULONG returned = 0;
    // The request is a separate copy, so writes to the value buffer cannot change it while
    // SendProperty reads it. Both hold the value to set.
    const rvcamvd::ControlProperty sent = record;
    return ResultOf(SendProperty(std::span(reinterpret_cast<const uint8_t *>(&sent), sizeof sent),
                                 std::span(reinterpret_cast<uint8_t *>(&record), sizeof record), returned));
}

HRESULT PropertyFilter::Values(const GUID &set, LONG property, ULONG kind, std::vector<uint8_t> &answer)
{
    // The record's size as the request, so that the item's minimum holds.
    const rvcamvd::ControlProperty record{{set, static_cast<ULONG>(property), kind}, 0, 0, 0, {}};
    const std::span request(reinterpret_cast<const uint8_t *>(&record), sizeof record);
    ULONG needed = 0;
    // The empty buffer is meant to be refused with STATUS_BUFFER_OVERFLOW and the full size in
    // needed; the second request then fetches the answer. A description of 40 bytes with one
    // 16-byte list header and one 16-byte stepped range needs 72.
    NTSTATUS status = SendProperty(request, {}, needed);
    // A success here gave no size to work with, so it becomes E_UNEXPECTED and not S_OK with an
    // empty answer.
    if (status != STATUS_BUFFER_OVERFLOW || needed < sizeof(KSPROPERTY_DESCRIPTION))
        return NT_SUCCESS(status) ? com::E_UNEXPECTED : ResultOf(status);
    answer.assign(needed, 0);
    ULONG returned = 0;
    status = SendProperty(request, answer, returned);
    if (!NT_SUCCESS(status))
        return ResultOf(status);
    // Cut to the bytes returned, so that FindList's bounds checks do not take unfilled space for
    // lists.
    answer.resize(returned);
    return com::S_OK;
}

namespace {

// A member list found in an answer: its header, and where its members start.
struct MemberList {
    // The header is a copy, but the members pointer leads into the answer's vector, which must
    // outlive this and keep its size.
    KSPROPERTY_MEMBERSHEADER header;
    const uint8_t *members;
};

// Walks the member lists of an answer; the first list of a kind. The lists
// follow one another without padding, so headers are copied out, never read
// in place.
std::optional<MemberList> FindList(const std::vector<uint8_t> &answer, ULONG kind, bool defaultOnly)
{
    if (answer.size() < sizeof(KSPROPERTY_DESCRIPTION))
        return std::nullopt;
    KSPROPERTY_DESCRIPTION description;
    std::memcpy(&description, answer.data(), sizeof description);
    size_t at = sizeof description;
    // The position never passes the end of the answer, so the subtractions below cannot wrap. In a
    // 72-byte answer the first header is at 40, its members at 56, and 16 bytes are left for them.
    for (ULONG i = 0; i < description.MembersListCount; ++i) {
        KSPROPERTY_MEMBERSHEADER header;
        if (answer.size() - at < sizeof header)
            return std::nullopt;
        std::memcpy(&header, answer.data() + at, sizeof header);
        // Widened before multiplying, so that where size_t has 64 bits a large size and count
        // cannot wrap to a small product and pass the check below.
        const size_t bytes = size_t{header.MembersSize} * header.MembersCount;
        if (answer.size() - at - sizeof header < bytes)
            return std::nullopt;
        // Lists without members are passed over, so a list that is returned has at least one
        // member of MembersSize bytes. Callers still compare that size with the type they read.
        if (header.MembersFlags == kind && header.MembersCount > 0 &&
            (!defaultOnly || (header.Flags & KSPROPERTY_MEMBER_FLAG_DEFAULT)))
            return MemberList{header, answer.data() + at + sizeof header};
        at += sizeof header + bytes;
    }
    return std::nullopt;
}

} // namespace

HRESULT PropertyFilter::QueryRange(const GUID &set, LONG property, LONG *minimum, LONG *maximum, LONG *step,
                                   LONG *defaultValue, LONG *capsFlags)
{
    if (minimum == nullptr || maximum == nullptr || step == nullptr || defaultValue == nullptr || capsFlags == nullptr)
        return com::E_POINTER;
    std::vector<uint8_t> support, defaults;
    if (const HRESULT hr = Values(set, property, KSPROPERTY_TYPE_BASICSUPPORT, support); com::FAILED(hr))
        return hr;
    const auto range = FindList(support, KSPROPERTY_MEMBER_STEPPEDRANGES, false);
    if (!range || range->header.MembersSize < sizeof(KSPROPERTY_STEPPING_LONG))
        return com::E_UNEXPECTED;
    if (const HRESULT hr = Values(set, property, KSPROPERTY_TYPE_DEFAULTVALUES, defaults); com::FAILED(hr))
        return hr;
    const auto fallback = FindList(defaults, KSPROPERTY_MEMBER_VALUES, true);
    if (!fallback || fallback->header.MembersSize < sizeof(LONG))
        return com::E_UNEXPECTED;
    // The get is needed for the capabilities alone; value and flags are there because GetItem
    // refuses null for them. The outputs are filled after this last request, so a failure leaves
    // them untouched.
    LONG value = 0, flags = 0;
    ULONG capabilities = 0;
    if (const HRESULT hr = GetItem(set, property, &value, &flags, &capabilities); com::FAILED(hr))
        return hr;
    KSPROPERTY_STEPPING_LONG stepping;
    std::memcpy(&stepping, range->members, sizeof stepping);
    std::memcpy(defaultValue, fallback->members, sizeof(LONG));
    *minimum = stepping.Bounds.SignedMinimum;
    *maximum = stepping.Bounds.SignedMaximum;
    *step = static_cast<LONG>(stepping.SteppingDelta);
    *capsFlags = static_cast<LONG>(capabilities);
    return com::S_OK;
}

namespace {

struct Plugin {
    unsigned long id;
    GUID clsid;
};

std::mutex pluginLock;
// Built on first use, so a registration that is a global in another source file can add itself
// before this file's dynamic initialisation has run. Callers hold pluginLock.
std::vector<Plugin> &Plugins()
{
    static std::vector<Plugin> all;
    return all;
}
unsigned long nextPlugin = 1;

} // namespace

PluginRegistration::PluginRegistration(const GUID &clsid)
{
    const std::lock_guard lock(pluginLock);
    // Each registration gets its own number, so when one class is registered twice, ending one
    // registration leaves the other in place.
    id_ = nextPlugin++;
    Plugins().push_back({id_, clsid});
}

PluginRegistration::~PluginRegistration()
{
    const std::lock_guard lock(pluginLock);
    std::erase_if(Plugins(), [this](const Plugin &p) { return p.id == id_; });
}

void PropertyFilter::AddPlugins()
{
    std::vector<Plugin> classes;
    {
        // The list is copied and the lock let go before objects are made: a plug-in's constructor
        // may register a class or open a filter itself, and std::mutex cannot be taken twice by
        // one thread.
        const std::lock_guard lock(pluginLock);
        classes = Plugins();
    }
    for (const Plugin &plugin : classes) {
        com::Ptr<com::IUnknown> inner;
        // The filter is passed as the outer object, and COM requires an aggregated object to be
        // asked for IUnknown first. The cast picks one of the filter's several IUnknown bases.
        if (com::SUCCEEDED(com::CoCreateInstance(plugin.clsid, static_cast<IBaseFilter *>(this),
                                                 com::CLSCTX_INPROC_SERVER, com::IUnknown::Iid, inner.PutVoid())))
            plugins_.push_back(std::move(inner));
    }
}

HRESULT PropertyFilter::QueryInterface(const GUID &wanted, void **out)
{
    const HRESULT own = Object::QueryInterface(wanted, out);
    // Only E_NOINTERFACE moves on to the plug-ins; any other result, failures included, is final.
    // The filter's own interfaces therefore win over a plug-in's.
    if (own != com::E_NOINTERFACE)
        return own;
    // These are the plug-ins' inner unknowns, which answer for themselves; asking an interface
    // that delegates to the filter would come back here without end. The first plug-in that
    // answers wins.
    for (const com::Ptr<com::IUnknown> &plugin : plugins_)
        if (com::SUCCEEDED(plugin->QueryInterface(wanted, out)))
            return com::S_OK;
    return com::E_NOINTERFACE;
}

bool PropertyFilter::Kernel::DeviceIoControl(ULONG code, const void *input, ULONG inputBytes, void *output,
                                             ULONG outputBytes, ULONG *returned, OVERLAPPED *overlapped)
{
    ULONG moved = 0;
    if (returned != nullptr)
        *returned = 0;
    if (code != IOCTL_KS_PROPERTY) {
        win32::SetLastError(1); // ERROR_INVALID_FUNCTION
        return false;
    }
    if (inputBytes < sizeof(KSPROPERTY) || input == nullptr || (outputBytes > 0 && output == nullptr)) {
        win32::SetLastError(win32::ERROR_INVALID_PARAMETER);
        return false;
    }
    // Callers may send one buffer both ways: the request is copied first.
    const auto *bytes = static_cast<const uint8_t *>(input);
    const std::vector<uint8_t> request(bytes, bytes + inputBytes);
    const NTSTATUS status = filter_.SendProperty(request, std::span(static_cast<uint8_t *>(output), outputBytes),
                                                 moved);
    // Stored before the error is checked, so a caller that gets a buffer error still learns the
    // count reported with it.
    if (returned != nullptr)
        *returned = moved;
    const ULONG error = ErrorOfStatus(status);
    // The request has already run to its end, so the overlapped gets the final error and count at
    // once. The refusals above return without touching it.
    if (overlapped != nullptr) {
        overlapped->error = error;
        overlapped->bytes = moved;
    }
    if (error != 0) {
        win32::SetLastError(error);
        return false;
    }
    return true;
}

} // namespace filters
