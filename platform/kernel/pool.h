#pragma once

// The executive pool: tagged allocations with a ledger of every block not
// yet freed, so that a test ends by checking that nothing leaked. A block is
// freed only by the pointer it was given out as; anything else stops the
// machine. For fault injection the Nth allocation from now (of one tag, or
// of any) can be made to fail.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

enum POOL_TYPE {
    NonPagedPool = 0,
    PagedPool = 1,
    NonPagedPoolNx = 512,
};

PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T bytes, ULONG tag);
PVOID ExAllocatePool(POOL_TYPE type, SIZE_T bytes);
void ExFreePoolWithTag(PVOID block, ULONG tag);
void ExFreePool(PVOID block);

namespace kernel {

class Pool {
public:
    struct Block {
        ULONG tag;
        SIZE_T bytes;
        POOL_TYPE type;
    };

    Pool() = default;
    ~Pool();
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;

    PVOID Allocate(POOL_TYPE type, SIZE_T bytes, ULONG tag);
    // A tag of 0 accepts any block.
    void Free(PVOID block, ULONG tag);

    std::vector<Block> Outstanding() const;
    // "Wdm  48 bytes, Irp  200 bytes" for a failure message; empty when none.
    std::string DescribeOutstanding() const;

    // The nth allocation from now (1 = the next) of that tag (0 = any) fails.
    void FailAllocation(size_t nth, ULONG tag = 0);

    static std::string TagText(ULONG tag);

private:
    mutable std::mutex mutex_;
    std::map<PVOID, Block> blocks_;
    size_t failCountdown_ = 0;
    ULONG failTag_ = 0;
};

} // namespace kernel

#pragma GCC visibility pop
