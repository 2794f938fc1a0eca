#include "filters/property_filter.h"

#include <cstring>
#include <vector>

#include "streaming/ks_property.h"

namespace filters {

HRESULT resultOf(NTSTATUS status)
{
    if (NT_SUCCESS(status))
        return com::S_OK;
    if (status == STATUS_NOT_FOUND)
        return com::E_PROP_ID_UNSUPPORTED;
    // The status itself, marked as one (facility bit).
    return static_cast<HRESULT>(static_cast<uint32_t>(status) | 0x10000000u);
}

bool PropertyFilter::offers(const GUID &iid) const
{
    if (iid == IKsPropertySet::iid)
        return offered_.propertySet;
    if (iid == IAMVideoProcAmp::iid)
        return offered_.videoProcAmp;
    if (iid == IAMCameraControl::iid)
        return offered_.cameraControl;
    return true;
}

HRESULT PropertyFilter::request(const GUID &set, ULONG id, ULONG flags, const void *instance, ULONG instanceBytes,
                                void *data, ULONG dataBytes, ULONG *returned)
{
    if ((instanceBytes > 0 && instance == nullptr) || (dataBytes > 0 && data == nullptr))
        return com::E_POINTER;
    std::vector<uint8_t> bytes(sizeof(KSPROPERTY) + instanceBytes);
    const KSPROPERTY property{set, id, flags};
    std::memcpy(bytes.data(), &property, sizeof property);
    if (instanceBytes > 0)
        std::memcpy(bytes.data() + sizeof property, instance, instanceBytes);
    ULONG got = 0;
    const NTSTATUS status = sendProperty(bytes, std::span<uint8_t>(static_cast<uint8_t *>(data), dataBytes), got);
    if (returned != nullptr)
        *returned = got;
    return resultOf(status);
}

HRESULT PropertyFilter::Set(const GUID &set, ULONG id, const void *instance, ULONG instanceBytes, void *data,
                            ULONG dataBytes)
{
    return request(set, id, KSPROPERTY_TYPE_SET, instance, instanceBytes, data, dataBytes, nullptr);
}

HRESULT PropertyFilter::Get(const GUID &set, ULONG id, const void *instance, ULONG instanceBytes, void *data,
                            ULONG dataBytes, ULONG *returned)
{
    return request(set, id, KSPROPERTY_TYPE_GET, instance, instanceBytes, data, dataBytes, returned);
}

HRESULT PropertyFilter::QuerySupported(const GUID &set, ULONG id, ULONG *support)
{
    if (support == nullptr)
        return com::E_POINTER;
    ULONG flags = 0;
    const HRESULT hr = request(set, id, KSPROPERTY_TYPE_BASICSUPPORT, nullptr, 0, &flags, sizeof flags, nullptr);
    *support = com::SUCCEEDED(hr) ? flags & (KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET) : 0;
    return hr;
}

HRESULT PropertyFilter::getItem(const GUID &set, LONG property, LONG *value, LONG *flags, ULONG *capabilities)
{
    if (value == nullptr || flags == nullptr)
        return com::E_POINTER;
    KSPROPERTY_VIDEOPROCAMP_S record{set, static_cast<ULONG>(property), KSPROPERTY_TYPE_GET, 0, 0, 0, 0};
    ULONG returned = 0;
    const NTSTATUS status = sendProperty(std::span(reinterpret_cast<const uint8_t *>(&record), sizeof record),
                                         std::span(reinterpret_cast<uint8_t *>(&record), sizeof record), returned);
    if (!NT_SUCCESS(status))
        return resultOf(status);
    *value = record.Value;
    *flags = static_cast<LONG>(record.ValueFlags);
    if (capabilities != nullptr)
        *capabilities = record.Capabilities;
    return com::S_OK;
}

HRESULT PropertyFilter::setItem(const GUID &set, LONG property, LONG value, LONG flags)
{
    KSPROPERTY_VIDEOPROCAMP_S record{
        set, static_cast<ULONG>(property), KSPROPERTY_TYPE_SET, value, static_cast<ULONG>(flags), 0, 0};
    ULONG returned = 0;
    const KSPROPERTY_VIDEOPROCAMP_S sent = record;
    return resultOf(sendProperty(std::span(reinterpret_cast<const uint8_t *>(&sent), sizeof sent),
                                 std::span(reinterpret_cast<uint8_t *>(&record), sizeof record), returned));
}

HRESULT PropertyFilter::values(const GUID &set, LONG property, ULONG kind, std::vector<uint8_t> &answer)
{
    // The record's size as the request, so that the item's minimum holds.
    const KSPROPERTY_VIDEOPROCAMP_S record{set, static_cast<ULONG>(property), kind, 0, 0, 0, 0};
    const std::span request(reinterpret_cast<const uint8_t *>(&record), sizeof record);
    ULONG needed = 0;
    NTSTATUS status = sendProperty(request, {}, needed);
    if (status != STATUS_BUFFER_OVERFLOW || needed < sizeof(KSPROPERTY_DESCRIPTION))
        return NT_SUCCESS(status) ? com::E_UNEXPECTED : resultOf(status);
    answer.assign(needed, 0);
    ULONG returned = 0;
    status = sendProperty(request, answer, returned);
    if (!NT_SUCCESS(status))
        return resultOf(status);
    answer.resize(returned);
    return com::S_OK;
}

namespace {

// Walks the member lists of an answer; the first list of a kind.
const KSPROPERTY_MEMBERSHEADER *findList(const std::vector<uint8_t> &answer, ULONG kind, bool defaultOnly)
{
    if (answer.size() < sizeof(KSPROPERTY_DESCRIPTION))
        return nullptr;
    KSPROPERTY_DESCRIPTION description;
    std::memcpy(&description, answer.data(), sizeof description);
    size_t at = sizeof description;
    for (ULONG i = 0; i < description.MembersListCount; ++i) {
        if (answer.size() - at < sizeof(KSPROPERTY_MEMBERSHEADER))
            return nullptr;
        const auto *header = reinterpret_cast<const KSPROPERTY_MEMBERSHEADER *>(answer.data() + at);
        const size_t bytes = size_t{header->MembersSize} * header->MembersCount;
        if (answer.size() - at - sizeof *header < bytes)
            return nullptr;
        if (header->MembersFlags == kind && header->MembersCount > 0 &&
            (!defaultOnly || (header->Flags & KSPROPERTY_MEMBER_FLAG_DEFAULT)))
            return header;
        at += sizeof *header + bytes;
    }
    return nullptr;
}

} // namespace

HRESULT PropertyFilter::getRange(const GUID &set, LONG property, LONG *minimum, LONG *maximum, LONG *step,
                                 LONG *defaultValue, LONG *capsFlags)
{
    if (minimum == nullptr || maximum == nullptr || step == nullptr || defaultValue == nullptr || capsFlags == nullptr)
        return com::E_POINTER;
    std::vector<uint8_t> support, defaults;
    if (const HRESULT hr = values(set, property, KSPROPERTY_TYPE_BASICSUPPORT, support); com::FAILED(hr))
        return hr;
    const auto *range = findList(support, KSPROPERTY_MEMBER_STEPPEDRANGES, false);
    if (range == nullptr || range->MembersSize < sizeof(KSPROPERTY_STEPPING_LONG))
        return com::E_UNEXPECTED;
    if (const HRESULT hr = values(set, property, KSPROPERTY_TYPE_DEFAULTVALUES, defaults); com::FAILED(hr))
        return hr;
    const auto *fallback = findList(defaults, KSPROPERTY_MEMBER_VALUES, true);
    if (fallback == nullptr || fallback->MembersSize < sizeof(LONG))
        return com::E_UNEXPECTED;
    LONG value = 0, flags = 0;
    ULONG capabilities = 0;
    if (const HRESULT hr = getItem(set, property, &value, &flags, &capabilities); com::FAILED(hr))
        return hr;
    KSPROPERTY_STEPPING_LONG stepping;
    std::memcpy(&stepping, range + 1, sizeof stepping);
    std::memcpy(defaultValue, fallback + 1, sizeof(LONG));
    *minimum = stepping.Bounds.SignedMinimum;
    *maximum = stepping.Bounds.SignedMaximum;
    *step = static_cast<LONG>(stepping.SteppingDelta);
    *capsFlags = static_cast<LONG>(capabilities);
    return com::S_OK;
}

} // namespace filters
