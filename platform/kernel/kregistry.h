#pragma once

// Key handles of the kernel's registry view: each open key is a small pool
// block (tag "Key "), so that a key left open shows in the pool ledger.

#include <optional>
#include <string>

#include "platform/kernel/types.h"

namespace kernel {

NTSTATUS OpenKeyHandle(const std::string &storePath, PHANDLE key);
std::optional<std::string> KeyHandlePath(HANDLE key);

} // namespace kernel
