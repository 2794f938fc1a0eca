// RvcamHw: the camera's hardware-extension plug-in. Its one export answers
// the host's commands; results go back both as the return value and in
// the block's first word.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>

#include "camera/hwx/hwx_param.h"
#include "camera/hwx/poll_thread.h"
#include "camera/hwx/still_capture.h"
#include "platform/win32/global_memory.h"

namespace hwx {

namespace {

// The instances open now. Each has its own poll thread; the set lets a
// command refuse a pointer that no open handed out, or one already closed.
std::mutex instancesLock;
std::set<HwxInstance *> instances;

// The lookup compares addresses and never reads through the pointer, so a foreign or already freed
// address can be asked about.
bool IsOpen(HwxInstance *instance)
{
    const std::lock_guard lock(instancesLock);
    return instance != nullptr && instances.count(instance) == 1;
}

uint32_t Open(HwxParam &block)
{
    // The name goes in before the allocation, so the block carries it even when the open then
    // fails.
    std::memcpy(block.open.DeviceName, rvcamvd::DeviceName, sizeof rvcamvd::DeviceName);
    HGLOBAL memory = win32::GlobalAlloc(win32::GHND, sizeof(HwxInstance));
    if (memory == nullptr)
        return HwxFailed;
    // Constructing in place starts the life of the atomics inside the locked memory. The lock
    // stays until Close, because the host keeps the raw address.
    auto *instance = new (win32::GlobalLock(memory)) HwxInstance{};
    instance->Tag = HwxInstance::InstanceTag;
    instance->One = 1;
    {
        const std::lock_guard lock(instancesLock);
        instances.insert(instance);
    }
    block.open.Instance = instance;
    return HwxSuccess;
}

uint32_t Close(HwxInstance *instance)
{
    {
        const std::lock_guard lock(instancesLock);
        // Erasing under the lock decides who closes: of two closes of one instance only the first
        // gets past here to free it.
        if (instances.erase(instance) == 0)
            return HwxFailed;
    }
    for (auto &event : instance->Events)
        event.store(nullptr);
    // The thread was given a reference to this record, so it must be gone before the record is
    // destroyed. It is null when nothing was ever subscribed, and deleting null does nothing.
    delete instance->Thread;
    instance->~HwxInstance();
    // The record does not hold its own memory handle, so it is found again from the address. The
    // unlock pairs with the lock taken in Open.
    HGLOBAL memory = win32::GlobalHandle(instance);
    win32::GlobalUnlock(memory);
    win32::GlobalFree(memory);
    return HwxSuccess;
}

// The slot of an event kind; none for another number.
std::optional<size_t> SlotOf(uint32_t kind)
{
    if (kind < KVH_HWX_EVENT_SNAPBTN_CAPTURE_PIC || kind > KVH_HWX_EVENT_DEVCHG_DISCONNECT)
        return std::nullopt;
    // Kind 256 gives slot 0 and 259 gives slot 3.
    return kind - KVH_HWX_EVENT_SNAPBTN_CAPTURE_PIC;
}

uint32_t Subscribe(HwxInstance *instance, const HwxParam &block)
{
    const auto slot = SlotOf(block.subscription.Kind);
    if (!IsOpen(instance) || !slot)
        return HwxFailed;
    // Stored before the thread is made, so its first pass can already find the event. Subscribing
    // again to a kind replaces its event.
    instance->Events[*slot].store(block.subscription.Event);
    // One thread serves all four slots and stays until Close, even when every slot has been
    // emptied again.
    if (instance->Thread == nullptr) {
        try {
            instance->Thread = new PollThread(*instance);
        } catch (...) {
            return HwxFailed;
        }
    }
    return HwxSuccess;
}

uint32_t Unsubscribe(HwxInstance *instance, const HwxParam &block)
{
    const auto slot = SlotOf(block.subscription.Kind);
    if (!IsOpen(instance) || !slot)
        return HwxFailed;
    instance->Events[*slot].store(nullptr);
    return HwxSuccess;
}

uint32_t Command(HwxInstance *instance, uint32_t number, HwxParam &block)
{
    switch (number) {
    case KVH_HWX_QUERY_VERSION: block.words.Value = HwxVersion; return HwxSuccess;
    case KVH_HWX_QUERY_HW_CAPABILITIES:
        block.words.Value = 1;
        block.words.Value2 = 1;
        return HwxSuccess;
    case KVH_HWX_OPEN: return Open(block);
    case KVH_HWX_CLOSE: return Close(instance);
    case KVH_HWX_EVENT_SUBSCRIBE: return Subscribe(instance, block);
    case KVH_HWX_EVENT_UNSUBSCRIBE: return Unsubscribe(instance, block);
    case KVH_HWX_STI_QUERY_IMAGE_FORMAT_LIST_SZ:
        if (!IsOpen(instance))
            return HwxFailed;
        block.words.Value = ImageFormatCount;
        return HwxSuccess;
    case KVH_HWX_STI_QUERY_IMAGE_FORMAT:
        if (!IsOpen(instance)) {
            // The count is cleared so that a host reading the list despite the failure finds it
            // empty.
            block.formats.Count = 0;
            return HwxFailed;
        }
        block.formats.Count = ImageFormatCount;
        std::copy(std::begin(ImageFormats), std::end(ImageFormats), block.formats.Formats);
        return HwxSuccess;
    case KVH_HWX_STI_CAPTURE_IMAGE: return IsOpen(instance) ? CaptureStill(block.capture) : HwxFailed;
    default: return HwxUnknownCommand;
    }
}

} // namespace

} // namespace hwx

// Nothing thrown below may reach the host: a fault is a failed command.
extern "C" __attribute__((visibility("default"))) uint32_t
rvHwExtdFeaturesEntryPoint(hwx::HwxInstance *instance, uint32_t command, hwx::HwxParam *block)
{
    if (block == nullptr)
        return hwx::HwxFailed;
    uint32_t result;
    try {
        result = hwx::Command(instance, command, *block);
    } catch (...) {
        result = hwx::HwxFailed;
    }
    // This word lies in front of the union, so writing it last disturbs no command's output.
    block->Result = result;
    return result;
}
