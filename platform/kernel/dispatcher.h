#pragma once

// The emulation's one lock over every dispatcher object's state and the
// clock's timers, and the condition its waiters sleep on; notified on every
// change a waiter may be waiting for.

#include <condition_variable>
#include <mutex>

namespace kernel {

std::mutex &DispatcherLock();
std::condition_variable &DispatcherChanged();

} // namespace kernel
