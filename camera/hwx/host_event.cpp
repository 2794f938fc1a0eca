/*
 * Counts sets under a mutex and wakes the waiters, so a set made before a wait begins still
 * counts.
 */
#include "camera/hwx/host_event.h"

namespace hwx {

void HostEvent::Set()
{
    {
        const std::lock_guard lock(mutex_);
        ++sets_;
    }
    // Notified after the lock is released, so a woken waiter need not block on it.
    changed_.notify_all();
}

uint32_t HostEvent::Sets() const
{
    const std::lock_guard lock(mutex_);
    return sets_;
}

bool HostEvent::WaitForSets(uint32_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return sets_ >= count; });
}

BOOL SetEvent(HANDLE event)
{
    if (event == nullptr)
        return FALSE;
    static_cast<HostEvent *>(event)->Set();
    return TRUE;
}

} // namespace hwx
