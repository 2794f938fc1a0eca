#pragma once

#include "platform/capture/emulated_camera.h"

#include <QString>
#include <memory>

namespace services {
class ProcessMachine;
}

namespace capture {

// The emulated cameras' side of the process's machine. The machine is the
// process's one, shared with every other component that needs the
// emulation; the cameras are those setup installed there, which the machine
// plugged and started at its boot. A driver handed over by a test rig is
// loaded on that machine instead, with its camera plugged in, and both go
// when the stack ends. One stack at a time, made by the first device that
// needs it and ended when the last one lets it go; only the window thread
// makes and ends it.
class EmulatedStack {
public:
    // The running stack, or a new one (with the rig's driver, when one was
    // handed over); none, with why set, when it cannot start.
    static std::shared_ptr<EmulatedStack> Join(const std::optional<EmulatedCameraDriver> &driver, QString &why);
    static std::shared_ptr<EmulatedStack> Running();
    ~EmulatedStack();
    EmulatedStack(const EmulatedStack &) = delete;
    EmulatedStack &operator=(const EmulatedStack &) = delete;

    // The cameras leave the bus: the system is told of their surprise
    // removal.
    void Unplug();

private:
    EmulatedStack() = default;
    bool Start(const EmulatedCameraDriver &driver, QString &why);
    void StopRigDriver();

    services::ProcessMachine *machine_ = nullptr;
    // A rig's driver and its camera.
    PDRIVER_OBJECT driver_ = nullptr;
    PDEVICE_OBJECT camera_ = nullptr;
    size_t poolBlocks_ = 0;
    bool unplugged_ = false;
};

} // namespace capture
