/*
 * Runs a background loop that turns the driver's status and button trigger into host events. The
 * constructor starts Run and waits for it to raise Running; the destructor lowers Running and
 * joins. Both threads share that flag through the instance, which must outlive this object.
 */
#include "camera/hwx/poll_thread.h"

#include <functional>

#include "camera/contracts/camera_driver.h"
#include "camera/hwx/camera_values.h"
#include "camera/hwx/host_event.h"
#include "platform/win32/timing.h"

namespace hwx {

namespace {

// The values index instance_.Events, so their order is tied to that array.
enum Slot { CapturePicture, LaunchApplication, Connected, Disconnected };

} // namespace

PollThread::PollThread(HwxInstance &instance) : instance_(instance)
{
    thread_ = std::thread([this] { Run(); });
    instance_.ThreadId = static_cast<uint32_t>(std::hash<std::thread::id>{}(thread_.get_id()));
    // Blocks while Running is 0. Without the wait, an early destructor's 0 could be overwritten by
    // Run's 1 and the join would not end.
    instance_.Running.wait(0);
}

PollThread::~PollThread()
{
    instance_.Running.store(0);
    thread_.join();
}

void PollThread::Run()
{
    instance_.Running.store(1);
    instance_.Running.notify_all();
    while (instance_.Running.load() != 0) {
        Pass();
        win32::Sleep(Period);
    }
}

void PollThread::Pass()
{
    const auto signal = [this](Slot slot) {
        if (HANDLE event = instance_.Events[slot].load())
            SetEvent(event);
    };
    const int status = ReadCameraValue(rvcamvd::DriverStatusName);
    if (status == rvcamvd::StatusReady)
        signal(Connected);
    else if (status == rvcamvd::StatusRemoved)
        signal(Disconnected);
    if (ReadCameraValue("TimerTrigger") == 1) {
        // Cleared first, so the next pass does not act on the same press; in a status not listed
        // below the press is used up without an event.
        WriteCameraValue("TimerTrigger", 0);
        if (status == rvcamvd::StatusStreaming)
            signal(CapturePicture);
        else if (status == rvcamvd::StatusReady || status == rvcamvd::StatusStopped)
            signal(LaunchApplication);
    }
}

} // namespace hwx
