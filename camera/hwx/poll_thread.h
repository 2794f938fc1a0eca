#pragma once

// The one thread an instance runs from its first subscription to its
// close: every 250 ms it reads the driver's status and the button's
// trigger and sets the host's events.

#include <thread>

#include "camera/hwx/hwx_param.h"

namespace hwx {

class PollThread {
public:
    // Returns once the thread runs; throws when it cannot be started.
    explicit PollThread(HwxInstance &instance);
    // Clears the running flag and joins: the thread ends within a pass.
    ~PollThread();
    PollThread(const PollThread &) = delete;
    PollThread &operator=(const PollThread &) = delete;

    static constexpr DWORD Period = 250;

private:
    void Run();
    void Pass();

    HwxInstance &instance_;
    std::thread thread_;
};

} // namespace hwx
