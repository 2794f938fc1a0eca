#pragma once

#include "core/runtime_error.h"

namespace lectora {

// The automation errors the reader object raises, with their numbers and
// descriptions.
enum class AutomationError {
    NoPort,        // 10006
    CloseFailed,   // 11006
    ResetFailed,   // 11007
    JpnReadFailed, // 11007
    JpjReadFailed, // 11009
    ImmReadFailed, // 11009
};

core::RuntimeError automationError(AutomationError which);

// Errors of binding the card library by name.
inline constexpr long DllFunctionNotFound = 453;

} // namespace lectora
