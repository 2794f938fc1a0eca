#pragma once

// The record user mode and RvcamCd exchange through one buffered control
// call (input and output of the same call), and its control codes.

#include <cstddef>
#include <cstdint>

namespace halservice {

#pragma pack(push, 1)
struct HalServiceRequest {
    uint32_t Result;    // out: halResult...
    uint32_t KeyHandle; // in: the token (set value, close key); out: the version
    uint32_t KeyOut;    // out: the token of an opened key, 0 when the open failed
    uint32_t Unused;
    uint32_t TextLength; // the client's count; the driver goes by the terminator
    char Text[512];      // the key's absolute path, or the value name
    uint32_t DataSize;
    uint32_t DataAddress; // in the caller's address space
    uint32_t ValueType;   // 4: a 32-bit value; anything else: text
};
#pragma pack(pop)

static_assert(sizeof(HalServiceRequest) == 544);
static_assert(offsetof(HalServiceRequest, Text) == 20);
static_assert(offsetof(HalServiceRequest, DataSize) == 532);
static_assert(offsetof(HalServiceRequest, ValueType) == 540);

constexpr uint32_t IOCTL_HALSVC_VERSION = 0x234004;
constexpr uint32_t IOCTL_HALSVC_OPEN_KEY = 0x234008;
constexpr uint32_t IOCTL_HALSVC_SET_VALUE = 0x23400C;
constexpr uint32_t IOCTL_HALSVC_NOTHING = 0x234010;
constexpr uint32_t IOCTL_HALSVC_CLOSE_KEY = 0x234014;

constexpr uint32_t HalResultDone = 0;
constexpr uint32_t HalResultUnknownFunction = 0x6100;
// A set value or close key that did not happen (bad token, bad data).
constexpr uint32_t HalResultFailed = 0x6102;
constexpr uint32_t HalVersion = 0x100;
// The most data one set value takes.
constexpr uint32_t HalMaximumData = 4096;

} // namespace halservice
