#pragma once

// What the hardware-extension host and RvcamHw exchange: the commands, the
// result codes, the event kinds, the still formats, the parameter block and
// the instance record the host gets back from an open, and the plug-in's one
// export, which a host binds through the table at the end.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "camera/contracts/camera_driver.h"
#include "platform/win32/modules.h"
#include "platform/win32/types.h"

namespace hwx {

constexpr uint32_t KVH_HWX_QUERY_VERSION = 0x1301;
constexpr uint32_t KVH_HWX_QUERY_HW_CAPABILITIES = 0x1302;
constexpr uint32_t KVH_HWX_OPEN = 0x1303;
constexpr uint32_t KVH_HWX_CLOSE = 0x1304;
constexpr uint32_t KVH_HWX_EVENT_SUBSCRIBE = 0x1305;
constexpr uint32_t KVH_HWX_EVENT_UNSUBSCRIBE = 0x1306;
constexpr uint32_t KVH_HWX_STI_QUERY_IMAGE_FORMAT_LIST_SZ = 0x1307;
constexpr uint32_t KVH_HWX_STI_QUERY_IMAGE_FORMAT = 0x1308;
constexpr uint32_t KVH_HWX_STI_CAPTURE_IMAGE = 0x1309;

constexpr uint32_t HwxSuccess = 0;
constexpr uint32_t HwxUnknownCommand = 0x6100;
constexpr uint32_t HwxFailed = 0x6102;
constexpr uint32_t HwxBufferTooSmall = 0x6103;

constexpr uint32_t HwxVersion = 0x100;

// In the order of the instance's event slots.
constexpr uint32_t KVH_HWX_EVENT_SNAPBTN_CAPTURE_PIC = 256;
constexpr uint32_t KVH_HWX_EVENT_SNAPBTN_LAUNCH_APP = 257;
constexpr uint32_t KVH_HWX_EVENT_DEVCHG_CONNECT = 258;
constexpr uint32_t KVH_HWX_EVENT_DEVCHG_DISCONNECT = 259;
constexpr size_t EventKinds = 4;

struct HwxImageFormat {
    uint32_t Width;
    uint32_t Height;
    uint32_t Bytes; // 24 bits a pixel, rows without gaps
};
constexpr HwxImageFormat ImageFormats[] = {
    {160, 120, 57600}, {176, 144, 76032}, {320, 240, 230400}, {352, 288, 304128}};
constexpr size_t ImageFormatCount = std::size(ImageFormats);

// The parameter block, one view per command. The host's address slots are
// pointer-sized; the block is packed to 4 bytes so that every 32-bit word
// keeps its place, and on a 64-bit build only the event kind, behind the
// wider handle, moves (from +8 to +12).
#pragma pack(push, 4)
struct HwxParam {
    struct Words {
        uint32_t Value;  // +4: the version, a capability or the format count
        uint32_t Unused; // +8
        uint32_t Value2; // +12: the second capability
    };
    struct FormatList {
        uint32_t Count;                           // +4
        HwxImageFormat Formats[ImageFormatCount]; // +8
    };
    struct Open {
        char DeviceName[256];         // +4
        struct HwxInstance *Instance; // +260
    };
    struct Subscription {
        HANDLE Event;  // +4
        uint32_t Kind; // +8, or +12 on a 64-bit build
    };
    struct Capture {
        uint32_t FormatIndex; // +4
        uint32_t BufferSize;  // +8
        uint8_t *Buffer;      // +12
    };

    uint32_t Result; // +0: the entry point's result, also returned
    union {
        Words words;
        FormatList formats;
        Open open;
        Subscription subscription;
        Capture capture;
    };
};
#pragma pack(pop)

static_assert(offsetof(HwxParam, words.Value) == 4 && offsetof(HwxParam, words.Value2) == 12);
static_assert(offsetof(HwxParam, formats.Formats) == 8);
static_assert(offsetof(HwxParam, open.DeviceName) == 4 && offsetof(HwxParam, open.Instance) == 260);
static_assert(offsetof(HwxParam, subscription.Event) == 4);
static_assert(offsetof(HwxParam, subscription.Kind) == 4 + sizeof(HANDLE));
static_assert(offsetof(HwxParam, capture.FormatIndex) == 4 && offsetof(HwxParam, capture.BufferSize) == 8 &&
              offsetof(HwxParam, capture.Buffer) == 12);
static_assert(sizeof(HwxParam) == 260 + sizeof(void *));

class PollThread;

// Made by an open in zero-filled movable global memory, locked for its
// life. The host's thread and the poll thread share the running flag and
// the event slots, hence atomics.
struct HwxInstance {
    static constexpr uint32_t InstanceTag = 4407873; // "ABC"

    uint32_t Tag;
    uint32_t One;
    PollThread *Thread; // none until the first subscription
    uint32_t ThreadId;
    std::atomic<uint32_t> Running;
    std::atomic<HANDLE> Events[EventKinds]; // capture, launch, connect, disconnect; null: not subscribed
};

} // namespace hwx

// The plug-in's entry: the command's result (HwxSuccess, HwxFailed, ...).
extern "C" uint32_t rvHwExtdFeaturesEntryPoint(hwx::HwxInstance *instance, uint32_t command, hwx::HwxParam *block);

namespace hwx::exports {
inline constexpr win32::Export<decltype(rvHwExtdFeaturesEntryPoint)> EntryPoint{"rvHwExtdFeaturesEntryPoint"};
} // namespace hwx::exports
