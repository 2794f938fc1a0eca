#pragma once

// Global memory as the camera libraries use it: movable blocks reached
// through a handle, locked to get their address (each lock counted), and
// fixed blocks whose handle is their address. Handles of movable blocks are
// not addresses, so code that skips the lock fails at once instead of
// working by chance. A block allocated without the zero-fill flag is filled
// with 0xCD, so that code relying on zeroes shows. The ledger lists the
// blocks not yet freed, for tests that end by checking nothing leaked.
// Every call may be made from any thread.

#include <vector>

#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
// GlobalFlags' lock-count bits.
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

// Null when memory is short (last error ERROR_NOT_ENOUGH_MEMORY) or the
// flags hold bits this layer does not know (ERROR_INVALID_PARAMETER).
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address; a movable block's lock count goes up by one. Null
// for a handle that is not a live block (ERROR_INVALID_HANDLE).
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block stays locked; FALSE once its count reaches zero (last
// error NO_ERROR) or when it was not locked (ERROR_NOT_LOCKED) or is not a
// live block (ERROR_INVALID_HANDLE).
BOOL GlobalUnlock(HGLOBAL block);
// Null on success; the handle itself when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL block);
// The size asked for at allocation; 0 for a handle that is not a live block.
SIZE_T GlobalSize(HGLOBAL block);
// The lock count in the low byte; GMEM_INVALID_HANDLE for a bad handle.
UINT GlobalFlags(HGLOBAL block);
// A new size: the data kept up to the smaller size, the growth zero-filled
// with GMEM_ZEROINIT. A locked block is not moved: it can only shrink unless
// GMEM_MOVEABLE is given. The handle (unchanged for a movable block), or null
// with the block as it was.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// The handle of a block from the address GlobalLock gave; null when none.
HGLOBAL GlobalHandle(LPCVOID address);

class GlobalLedger {
public:
    struct Block {
        HGLOBAL handle;
        SIZE_T bytes;
        UINT locks;
        bool movable;
    };

    // Every block not yet freed, in allocation order.
    static std::vector<Block> Live();
    static size_t LiveCount();
    // The nth allocation from now (1 = the next, 0 = none) fails as when
    // memory is short.
    static void FailNthAllocation(size_t nth);
};

} // namespace win32

#pragma GCC visibility pop
