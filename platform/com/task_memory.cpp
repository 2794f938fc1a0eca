/*
 * Wraps malloc and free with an atomic count of outstanding blocks, and refuses allocations while
 * at least one TaskMemoryFailure lives.
 */
#include "platform/com/task_memory.h"

#include <atomic>
#include <cstdlib>

namespace com {

namespace {
std::atomic<size_t> blocks{0};
// A count rather than a flag, so nested TaskMemoryFailure objects keep allocations failing until
// the last one goes.
std::atomic<int> failing{0};
} // namespace

void *CoTaskMemAlloc(size_t bytes)
{
    if (failing.load() > 0)
        return nullptr;
    // A zero-byte block is still a block the receiver frees.
    void *block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block != nullptr)
        ++blocks;
    return block;
}

void CoTaskMemFree(void *block)
{
    if (block == nullptr)
        return;
    std::free(block);
    --blocks;
}

size_t LiveTaskBlocks() { return blocks.load(); }

TaskMemoryFailure::TaskMemoryFailure() { ++failing; }
TaskMemoryFailure::~TaskMemoryFailure() { --failing; }

} // namespace com
