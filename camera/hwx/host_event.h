#pragma once

// The host's event objects as the plug-in sets them. Our user-mode layer
// has no event objects yet: until it does, an event handle is the address
// of a HostEvent, which counts its sets so that a host can wait for them.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/win32/types.h"

namespace hwx {

class HostEvent {
public:
    void Set();
    uint32_t Sets() const;
    // Waits, in real time, until the event was set at least that often.
    bool WaitForSets(uint32_t count, std::chrono::milliseconds limit) const;

    HANDLE Handle() { return this; }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    uint32_t sets_ = 0;
};

BOOL SetEvent(HANDLE event);

} // namespace hwx
