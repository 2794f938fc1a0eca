#pragma once

// Property requests on a filter, as the stream class answers them from the
// minidriver's device property table: the records of a request's values
// (the description, member lists with their headers, stepping ranges), the
// table's checks before the minidriver sees a request (unknown set or id,
// wrong direction, short buffers) and the basic-support and default-value
// answers the class gives from an item's values. A user-mode client sends
// them as IOCTL_KS_PROPERTY on its handle to the filter (ks_filter.h).

#include <functional>
#include <span>

#include "platform/streaming/stream_class.h"

#pragma GCC visibility push(default)

constexpr ULONG KSPROPERTY_TYPE_BASICSUPPORT = 0x00000200;
constexpr ULONG KSPROPERTY_TYPE_DEFAULTVALUES = 0x00001000;

// CTL_CODE(FILE_DEVICE_KS, 0, METHOD_NEITHER, FILE_ANY_ACCESS): the request
// (a KSPROPERTY and its instance data) is the input, the value the output.
constexpr ULONG IOCTL_KS_PROPERTY = FILE_DEVICE_KS << 16 | 3;

constexpr ULONG KSPROPERTY_MEMBER_RANGES = 1;
constexpr ULONG KSPROPERTY_MEMBER_STEPPEDRANGES = 2;
constexpr ULONG KSPROPERTY_MEMBER_VALUES = 3;
constexpr ULONG KSPROPERTY_MEMBER_FLAG_DEFAULT = 1;

struct KSPROPERTY_DESCRIPTION {
    ULONG AccessFlags;     // KSPROPERTY_TYPE_GET / SET / BASICSUPPORT
    ULONG DescriptionSize; // this record with every member list behind it
    KSIDENTIFIER PropTypeSet;
    ULONG MembersListCount;
    ULONG Reserved;
};

struct KSPROPERTY_MEMBERSHEADER {
    ULONG MembersFlags; // KSPROPERTY_MEMBER_...
    ULONG MembersSize;  // bytes of one member
    ULONG MembersCount;
    ULONG Flags; // KSPROPERTY_MEMBER_FLAG_DEFAULT
};

struct KSPROPERTY_BOUNDS_LONG {
    LONG SignedMinimum;
    LONG SignedMaximum;
};

struct KSPROPERTY_STEPPING_LONG {
    ULONG SteppingDelta;
    ULONG Reserved;
    KSPROPERTY_BOUNDS_LONG Bounds;
};

struct KSPROPERTY_MEMBERSLIST {
    KSPROPERTY_MEMBERSHEADER MembersHeader;
    const void *Members; // MembersCount members of MembersSize bytes
};

// What KSPROPERTY_ITEM::Values points to.
struct KSPROPERTY_VALUES {
    KSIDENTIFIER PropTypeSet;
    ULONG MembersListCount;
    const KSPROPERTY_MEMBERSLIST *MembersList;
};

static_assert(sizeof(KSPROPERTY_DESCRIPTION) == 40);
static_assert(sizeof(KSPROPERTY_MEMBERSHEADER) == 16);
static_assert(sizeof(KSPROPERTY_STEPPING_LONG) == 16);

namespace ks {

constexpr GUID PropTypeSetGeneral = {0x97E99BA0, 0xBDEA, 0x11CF, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};

// The minidriver's answer to one request that passed the table: the
// descriptor as the class fills it, the status and the bytes it says it
// transferred.
using PropertyHandler = std::function<NTSTATUS(bool set, STREAM_PROPERTY_DESCRIPTOR &descriptor, ULONG &transferred)>;

// One request against a property table. The request is the KSPROPERTY
// with its instance data (at least the item's minimum property size), the
// data buffer at least the item's minimum data size (a get with none
// answers STATUS_BUFFER_OVERFLOW and that size). Sets and gets go to the
// handler with copies of both buffers; the data copy comes back for the
// bytes transferred, never more than the buffer. Basic-support and
// default-value requests are answered from the item's values.
NTSTATUS AnswerProperty(std::span<const KSPROPERTY_SET> table, std::span<const uint8_t> request,
                        std::span<uint8_t> data, ULONG &returned, const PropertyHandler &handler);

} // namespace ks

#pragma GCC visibility pop
