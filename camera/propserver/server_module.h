#pragma once

// The server's module state: its counts, and the platform family read
// when the module loads (1, the 9x family, when the query fails).

#include "com/server.h"

namespace propserver {

com::ServerModule &Module();
unsigned long PlatformId();

} // namespace propserver
