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

// The body of a callback that an outside library calls and that returns
// nothing, kept from letting an exception into the library's frames.
template <typename F>
void Guarded(F body) noexcept
{
    Guarded(0, [&] {
        body();
        return 0;
    });
}

} // namespace rvcam::common
