#pragma once

// The emulation's bookkeeping bits of IRP::EmulationFlags.

#include "platform/kernel/types.h"

namespace kernel {

constexpr ULONG IrpCompleting = 0x1; // IoCompleteRequest is walking up
constexpr ULONG IrpIoManager = 0x2;  // the I/O manager finishes it past the top
constexpr ULONG IrpFreeAtTop = 0x4;  // and frees it there
constexpr ULONG IrpCompleted = 0x8;  // an I/O manager packet that has reached the top

} // namespace kernel
