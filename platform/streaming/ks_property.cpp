/*
 * Checks a property request against a table of property sets and either answers it from the table
 * or hands it to the caller's handler. AnswerProperty finds the item first; questions about
 * support and default values are answered from the item's own description, while gets and sets
 * must pass the item's size limits before the handler runs on copies of the buffers. The returned
 * count is either the bytes written or, with STATUS_BUFFER_OVERFLOW, the size the caller should
 * provide.
 */
#include "platform/streaming/ks_property.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ks {

namespace {

const KSPROPERTY_ITEM *FindItem(std::span<const KSPROPERTY_SET> table, const KSPROPERTY &property, ULONG &setIndex)
{
    // The search goes on past a matching set that lacks the id, so a set may be split over several
    // entries; the first match wins. setIndex is written only on a match.
    for (ULONG i = 0; i < table.size(); ++i) {
        const KSPROPERTY_SET &s = table[i];
        if (s.Set == nullptr || !(*s.Set == property.Set))
            continue;
        for (ULONG p = 0; p < s.PropertiesCount; ++p) {
            if (s.PropertyItem[p].PropertyId == property.Id) {
                setIndex = i;
                return &s.PropertyItem[p];
            }
        }
    }
    return nullptr;
}

// The handler fields serve as flags here: a non-null one means the access is supported.
ULONG AccessFlags(const KSPROPERTY_ITEM &item)
{
    return (item.GetPropertyHandler != nullptr ? KSPROPERTY_TYPE_GET : 0) |
           (item.SetPropertyHandler != nullptr ? KSPROPERTY_TYPE_SET : 0) |
           (item.Values != nullptr ? KSPROPERTY_TYPE_BASICSUPPORT : 0);
}

// The description and, when the buffer holds them, the member lists (all,
// or the default lists only); a 4-byte buffer gets the access flags alone.
NTSTATUS AnswerValues(const KSPROPERTY_ITEM &item, bool defaultsOnly, std::span<uint8_t> data, ULONG &returned)
{
    const auto *values = static_cast<const KSPROPERTY_VALUES *>(item.Values);
    if (values == nullptr)
        return STATUS_NOT_SUPPORTED;
    std::vector<const KSPROPERTY_MEMBERSLIST *> lists;
    for (ULONG i = 0; i < values->MembersListCount; ++i) {
        const KSPROPERTY_MEMBERSLIST &list = values->MembersList[i];
        if (!defaultsOnly || (list.MembersHeader.Flags & KSPROPERTY_MEMBER_FLAG_DEFAULT))
            lists.push_back(&list);
    }
    size_t total = sizeof(KSPROPERTY_DESCRIPTION);
    // Widening to size_t before multiplying keeps the product from wrapping at 32 bits where
    // size_t is larger. Two members of 4 bytes add 8 bytes to their header.
    for (const auto *list : lists)
        total += sizeof(KSPROPERTY_MEMBERSHEADER) +
                 size_t{list->MembersHeader.MembersSize} * list->MembersHeader.MembersCount;
    // An empty buffer asks for the size, so the full total goes back with a warning.
    if (data.empty()) {
        returned = static_cast<ULONG>(total);
        return STATUS_BUFFER_OVERFLOW;
    }
    if (data.size() == sizeof(ULONG)) {
        const ULONG flags = AccessFlags(item);
        std::memcpy(data.data(), &flags, sizeof flags);
        returned = sizeof flags;
        return STATUS_SUCCESS;
    }
    if (data.size() < sizeof(KSPROPERTY_DESCRIPTION))
        return STATUS_BUFFER_TOO_SMALL;
    const KSPROPERTY_DESCRIPTION description{AccessFlags(item), static_cast<ULONG>(total), values->PropTypeSet,
                                             static_cast<ULONG>(lists.size()), 0};
    std::memcpy(data.data(), &description, sizeof description);
    returned = sizeof description;
    // A buffer with room for the description but not for all the lists still succeeds; the total
    // stored in the description tells the caller how much to bring next time.
    if (data.size() < total)
        return STATUS_SUCCESS;
    uint8_t *at = data.data() + sizeof description;
    for (const auto *list : lists) {
        std::memcpy(at, &list->MembersHeader, sizeof list->MembersHeader);
        at += sizeof list->MembersHeader;
        const size_t bytes = size_t{list->MembersHeader.MembersSize} * list->MembersHeader.MembersCount;
        // A list without member bytes may have a null Members pointer, which memcpy must not be
        // given.
        if (bytes > 0)
            std::memcpy(at, list->Members, bytes);
        at += bytes;
    }
    returned = static_cast<ULONG>(total);
    return STATUS_SUCCESS;
}

} // namespace

NTSTATUS AnswerProperty(std::span<const KSPROPERTY_SET> table, std::span<const uint8_t> request,
                        std::span<uint8_t> data, ULONG &returned, const PropertyHandler &handler)
{
    returned = 0;
    if (request.size() < sizeof(KSPROPERTY))
        return STATUS_INVALID_PARAMETER;
    KSPROPERTY property;
    std::memcpy(&property, request.data(), sizeof property);
    ULONG setIndex = 0;
    const KSPROPERTY_ITEM *item = FindItem(table, property, setIndex);
    if (item == nullptr)
        return STATUS_NOT_FOUND;
    // Support and default queries are tested first, so they never reach the handler even if get or
    // set flags are also present.
    if (property.Flags & KSPROPERTY_TYPE_BASICSUPPORT)
        return AnswerValues(*item, false, data, returned);
    if (property.Flags & KSPROPERTY_TYPE_DEFAULTVALUES)
        return AnswerValues(*item, true, data, returned);
    // Set wins when a request carries both flags.
    const bool set = (property.Flags & KSPROPERTY_TYPE_SET) != 0;
    if (!set && !(property.Flags & KSPROPERTY_TYPE_GET))
        return STATUS_INVALID_PARAMETER;
    if ((set ? item->SetPropertyHandler : item->GetPropertyHandler) == nullptr)
        return STATUS_INVALID_DEVICE_REQUEST;
    if (request.size() < item->MinProperty)
        return STATUS_BUFFER_TOO_SMALL;
    // With a MinData of 32, a get with no buffer learns the size 32 through
    // STATUS_BUFFER_OVERFLOW, while a get with 16 bytes, or a set with none, fails as too small.
    if (data.size() < item->MinData) {
        if (set || !data.empty())
            return STATUS_BUFFER_TOO_SMALL;
        returned = item->MinData;
        return STATUS_BUFFER_OVERFLOW;
    }
    // The handler works on copies, so what it writes reaches the caller's buffer only through the
    // copy below, and only on success.
    std::vector<uint8_t> instance(request.begin(), request.end());
    std::vector<uint8_t> copy(data.begin(), data.end());
    STREAM_PROPERTY_DESCRIPTOR descriptor{reinterpret_cast<const KSPROPERTY *>(instance.data()), setIndex,
                                          copy.empty() ? nullptr : copy.data(), static_cast<ULONG>(instance.size()),
                                          static_cast<ULONG>(copy.size())};
    ULONG transferred = 0;
    const NTSTATUS status = handler(set, descriptor, transferred);
    // The count is capped at the buffer: a handler that reports 40 bytes for a 32-byte buffer has
    // 32 copied and returned.
    returned = std::min<ULONG>(transferred, static_cast<ULONG>(copy.size()));
    if (NT_SUCCESS(status) && returned > 0)
        std::memcpy(data.data(), copy.data(), returned);
    // A warning (the buffer is short) passes the size the minidriver needs.
    if (status == STATUS_BUFFER_OVERFLOW)
        returned = transferred;
    return status;
}

} // namespace ks
