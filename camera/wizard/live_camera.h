#pragma once

// The fixture of the tests over the camera's own driver: RvcamVd started on
// the scene camera, the imaging device as installation leaves it (so the
// wizard's search finds its names), and the camera unplugged and plugged
// back as a user does.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>
#include <vector>

#include "driver_fixture.h"
#include "installed_cameras.h"
#include "kernel/pnp_manager.h"

namespace wizard::testing {

class LiveCameraTest : public rvcamvd::testing::DriverTest {
protected:
    LiveCameraTest()
    {
        imaging_.install("USB\\VID_F1C7&PID_401A\\1", {"USB\\VID_F1C7&PID_401A"}, "Halo", rvcamvd::kDeviceName, false);
        plugged_ = pdo_;
    }
    ~LiveCameraTest() override
    {
        for (PDEVICE_OBJECT camera : replugged_)
            machine().pnp().send(camera, kernel::PnpRequest::Remove);
    }

    // The camera leaves the bus: the system hears of its surprise removal.
    void Unplug()
    {
        bus_->unplug(plugged_);
        machine().pnp().send(plugged_, kernel::PnpRequest::SurpriseRemoval);
    }

    // A camera plugged in again: a new device of the bus, started by the
    // driver already loaded.
    NTSTATUS Replug()
    {
        rvcamvd::Installation again;
        again.driver = driver_;
        const NTSTATUS status = rvcamvd::Install(machine(), *bus_, rvcamvd::MakeSimulatedCamera(), again);
        if (again.physicalDevice != nullptr) {
            replugged_.push_back(again.physicalDevice);
            plugged_ = again.physicalDevice;
        }
        return status;
    }

    // Runs the window thread's events until done says so; false when it
    // did not within the time-out (the virtual clock runs meanwhile).
    static bool RunUntil(const std::function<bool()> &done, int timeoutMs = 20000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    InstalledCameras imaging_{machine()};
    PDEVICE_OBJECT plugged_ = nullptr;
    std::vector<PDEVICE_OBJECT> replugged_;
};

} // namespace wizard::testing
