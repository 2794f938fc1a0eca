/*
 * Keeps global memory blocks in one process-wide table that maps each handle to its bytes, size
 * and lock count. A call holds the table's mutex from its first look at the table until it
 * returns, so a lookup and the change after it are one step for other threads. Calls that are
 * given a handle check it with find, which sets the last error for an unknown one. Allocating and
 * resizing share the injected-failure countdown and the same fill rule.
 */
#include "platform/win32/global_memory.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform/win32/last_error.h"

namespace win32 {

namespace {

constexpr UINT KnownFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_MODIFY;
constexpr BYTE UnsetFill = 0xCD;

struct Entry {
    std::unique_ptr<BYTE[]> data;
    SIZE_T bytes = 0;
    UINT locks = 0;
    bool movable = false;
    // Gives Live its allocation order, which the map cannot: it sorts by handle value, mixing
    // addresses with counted handles.
    uint64_t serial = 0;
};

struct Heap {
    std::mutex mutex;
    std::map<HGLOBAL, Entry> blocks;
    // Movable handles count up from here in steps of 8: values no allocation
    // gives out as an address.
    uintptr_t nextHandle = 0x10008;
    uint64_t nextSerial = 1;
    size_t failIn = 0;
};

Heap &heap()
{
    static Heap h;
    return h;
}

// The zero-sized array new still gives a distinct address to lock.
std::unique_ptr<BYTE[]> AllocateBytes(SIZE_T bytes, bool zero)
{
    std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[std::max<SIZE_T>(bytes, 1)]);
    if (data)
        std::memset(data.get(), zero ? 0 : UnsetFill, bytes);
    return data;
}

bool InjectedFailure(Heap &h)
{
    // Zero means no failure is armed and must not be decremented, or it would wrap. Armed with 2,
    // the first call leaves 1 and passes, the second reaches 0 and fails, and later calls pass
    // again.
    if (h.failIn == 0 || --h.failIn > 0)
        return false;
    return true;
}

// The pointer is good only while the caller holds the mutex, since another thread could erase the
// entry.
Entry *find(Heap &h, HGLOBAL block)
{
    const auto it = h.blocks.find(block);
    if (it == h.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if ((flags & ~KnownFlags) != 0 || (flags & GMEM_MODIFY) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Heap &h = heap();
    const std::lock_guard lock(h.mutex);
    std::unique_ptr<BYTE[]> data = InjectedFailure(h) ? nullptr : AllocateBytes(bytes, flags & GMEM_ZEROINIT);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const bool movable = (flags & GMEM_MOVEABLE) != 0;
    // Taken before data is moved into the entry; for a fixed block this address is the handle.
    HGLOBAL handle = data.get();
    if (movable) {
        handle = reinterpret_cast<HGLOBAL>(h.nextHandle);
        // Never stepped back, so a freed movable handle is not given to a later block.
        h.nextHandle += 8;
    }
    h.blocks[handle] = Entry{std::move(data), bytes, 0, movable, h.nextSerial++};
    return handle;
}

LPVOID GlobalLock(HGLOBAL block)
{
    Heap &h = heap();
    const std::lock_guard lock(h.mutex);
    Entry *entry = find(h, block);
    if (entry == nullptr)
        return nullptr;
    // The platform's lock count saturates at its byte.
    if (entry->movable && entry->locks < GMEM_LOCKCOUNT)
        ++entry->locks;
    return entry->data.get();
}

BOOL GlobalUnlock(HGLOBAL block)
{
    Heap &h = heap();
    const std::lock_guard lock(h.mutex);
    Entry *entry = find(h, block);
    if (entry == nullptr)
        return FALSE;
    // Fixed blocks always end here, because GlobalLock does not count them.
    if (entry->locks == 0)
        return Fail(ERROR_NOT_LOCKED);
    if (--entry->locks > 0)
        return TRUE;
    // FALSE also reports the last unlock, so NO_ERROR is what tells it from a failure.
    return Fail(NO_ERROR);
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    Heap &h = heap();
    const std::lock_guard lock(h.mutex);
    if (find(h, block) == nullptr)
        return block;
    h.blocks.erase(block);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL block)
{
    Heap &h = heap();
    const std::lock_guard lock(h.mutex);
    const Entry *entry = find(h, block);
    return entry != nullptr ? entry->bytes : 0;
}

UINT GlobalFlags(HGLOBAL block)
{
    Heap &h = heap();
    const std::lock_guard lock(h.mutex);
    const Entry *entry = find(h, block);
    return entry != nullptr ? entry->locks : GMEM_INVALID_HANDLE;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags)
{
    if ((flags & ~KnownFlags) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Heap &h = heap();
    const std::lock_guard lock(h.mutex);
    Entry *entry = find(h, block);
    if (entry == nullptr)
        return nullptr;
    if (flags & GMEM_MODIFY)
        return block;
    // A fixed block, or a locked one, has an address its holder keeps: it
    // may not move unless the caller says so, and a fixed block's handle is
    // that address.
    const bool pinned = !entry->movable || entry->locks > 0;
    if (pinned && bytes > entry->bytes && ((flags & GMEM_MOVEABLE) == 0 || !entry->movable)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (pinned && bytes <= entry->bytes) {
        // Only the recorded size drops and the address stays. After 8 shrinks to 2, asking for 4
        // counts as growth again.
        entry->bytes = bytes;
        return block;
    }
    std::unique_ptr<BYTE[]> data = InjectedFailure(h) ? nullptr : AllocateBytes(bytes, flags & GMEM_ZEROINIT);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Growth past the old size keeps the fill from AllocateBytes. The old buffer is released only
    // at the next step, so a failed allocation leaves the block as it was.
    std::memcpy(data.get(), entry->data.get(), std::min(bytes, entry->bytes));
    // Addresses from earlier locks end here; the handle and the lock count carry over.
    entry->data = std::move(data);
    entry->bytes = bytes;
    return block;
}

HGLOBAL GlobalHandle(LPCVOID address)
{
    Heap &h = heap();
    const std::lock_guard lock(h.mutex);
    for (const auto &[handle, entry] : h.blocks) {
        // Only the start address matches, not one inside the block.
        if (entry.data.get() == address)
            return handle;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::vector<GlobalLedger::Block> GlobalLedger::Live()
{
    Heap &h = heap();
    const std::lock_guard lock(h.mutex);
    std::vector<std::pair<uint64_t, Block>> ordered;
    for (const auto &[handle, entry] : h.blocks)
        ordered.push_back({entry.serial, Block{handle, entry.bytes, entry.locks, entry.movable}});
    std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Block> out;
    for (const auto &[serial, b] : ordered)
        out.push_back(b);
    return out;
}

size_t GlobalLedger::LiveCount()
{
    Heap &h = heap();
    const std::lock_guard lock(h.mutex);
    return h.blocks.size();
}

void GlobalLedger::FailNthAllocation(size_t nth)
{
    Heap &h = heap();
    const std::lock_guard lock(h.mutex);
    h.failIn = nth;
}

} // namespace win32
