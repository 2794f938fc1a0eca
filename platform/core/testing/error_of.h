#pragma once

// For tests: the number of the run-time error a call raises, 0 when it raises none.

#include "platform/core/runtime_error.h"

#include <functional>

namespace core::testing {

inline long ErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const core::RuntimeError &e) {
        return e.Number();
    }
    return 0;
}

} // namespace core::testing
