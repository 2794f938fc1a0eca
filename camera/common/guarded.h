#pragma once

// The body of a C export, kept from letting an exception out: the failure
// value when it throws, its reason in the component's trace.

#include <exception>

#include "camera/common/trace.h"

namespace rvcam::common {

template <typename R, typename F>
R Guarded(R failure, F body) noexcept
{
    try {
        return body();
    } catch (const std::exception &e) {
        DebugTrace("failed: %s", e.what());
    } catch (...) {
        DebugTrace("failed");
    }
    return failure;
}

} // namespace rvcam::common
