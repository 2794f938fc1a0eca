#pragma once

#include "capture/emulated_camera.h"

#include <QString>
#include <memory>

namespace kernel {
class Machine;
}
namespace usb {
class Bus;
}

namespace capture {

// The emulated machine the emulated cameras run on, with the USB bus, the
// camera plugged in and its driver started. One at a time, made by the first
// device that needs it and ended when the last one lets it go; only the
// window thread makes and ends it.
class EmulatedStack {
public:
    // The running stack, or a new one with the driver given; none, with why
    // set, when it cannot start.
    static std::shared_ptr<EmulatedStack> Join(const EmulatedCameraDriver &driver, QString &why);
    static std::shared_ptr<EmulatedStack> Running();
    ~EmulatedStack();
    EmulatedStack(const EmulatedStack &) = delete;
    EmulatedStack &operator=(const EmulatedStack &) = delete;

    // The camera leaves the bus: the system is told of its surprise removal.
    void Unplug();

private:
    EmulatedStack() = default;
    bool Start(const EmulatedCameraDriver &driver, QString &why);

    std::unique_ptr<kernel::Machine> machine_;
    std::unique_ptr<usb::Bus> bus_;
    PDEVICE_OBJECT camera_ = nullptr;
    bool unplugged_ = false;
};

} // namespace capture
