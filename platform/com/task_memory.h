#pragma once

// The component library's task allocator: memory one side of an interface
// allocates and the other frees (a page's title, for example). The ledger
// counts blocks not yet freed, so tests see who forgot; a switch makes
// allocations fail, for the callers' out-of-memory paths.

#include <cstddef>

#pragma GCC visibility push(default)

namespace com {

// Null when memory is short (or the failure switch is on).
void *CoTaskMemAlloc(size_t bytes);
// Null is allowed.
void CoTaskMemFree(void *block);

size_t LiveTaskBlocks();

// Allocations fail while one lives.
class TaskMemoryFailure {
public:
    TaskMemoryFailure();
    ~TaskMemoryFailure();
    TaskMemoryFailure(const TaskMemoryFailure &) = delete;
    TaskMemoryFailure &operator=(const TaskMemoryFailure &) = delete;
};

} // namespace com

#pragma GCC visibility pop
