#pragma once

// The emulation's bookkeeping bits of IRP::EmulationFlags.

#include "platform/kernel/types.h"

namespace kernel {

constexpr ULONG irpCompleting = 0x1; // IoCompleteRequest is walking up
constexpr ULONG irpIoManager = 0x2;  // the I/O manager finishes it past the top
constexpr ULONG irpFreeAtTop = 0x4;  // and frees it there
constexpr ULONG irpCompleted = 0x8;  // an I/O manager packet that has reached the top

} // namespace kernel
