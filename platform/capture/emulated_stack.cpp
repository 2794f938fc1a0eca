#include "capture/emulated_stack.h"

#include "kernel/machine.h"
#include "kernel/pnp_manager.h"
#include "kernel/pool.h"
#include "usb/bus.h"
#include "usb/simulated_camera.h"

namespace capture {

namespace {

std::weak_ptr<EmulatedStack> &Current()
{
    static std::weak_ptr<EmulatedStack> current;
    return current;
}

QString Status(NTSTATUS status) { return QString::number(ULONG(status), 16).toUpper().rightJustified(8, u'0'); }

} // namespace

std::shared_ptr<EmulatedStack> EmulatedStack::Running() { return Current().lock(); }

std::shared_ptr<EmulatedStack> EmulatedStack::Join(const EmulatedCameraDriver &driver, QString &why)
{
    if (std::shared_ptr<EmulatedStack> running = Running())
        return running;
    // The emulation allows one machine a process, and another layer (the
    // card reader's USB backend) may hold it.
    if (kernel::Machine::currentOrNone() != nullptr) {
        why = "another emulated machine runs in this program";
        return nullptr;
    }
    std::shared_ptr<EmulatedStack> stack(new EmulatedStack);
    if (!stack->Start(driver, why))
        return nullptr;
    Current() = stack;
    return stack;
}

bool EmulatedStack::Start(const EmulatedCameraDriver &driver, QString &why)
{
    kernel::MachineOptions options;
    options.realTimeClock = true;
    machine_ = std::make_unique<kernel::Machine>(options);
    bus_ = std::make_unique<usb::Bus>();
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    PDRIVER_OBJECT loaded = driver.entry != nullptr ? machine_->loadDriver(driver.service, driver.entry, status)
                                                    : machine_->loadDriver(driver.service, driver.library, status);
    if (loaded == nullptr) {
        why = QString("the camera driver %1 did not load (status 0x%2)")
                  .arg(QString::fromStdString(driver.service), Status(status));
        return false;
    }
    usb::PortOptions port;
    port.friendlyName = driver.friendlyName;
    camera_ = bus_->plug(driver.camera ? driver.camera() : std::make_unique<usb::SimulatedCamera>(), port);
    status = camera_ == nullptr ? STATUS_INSUFFICIENT_RESOURCES : machine_->pnp().addDevice(loaded, camera_);
    if (!NT_SUCCESS(status)) {
        camera_ = nullptr;
        why = QString("the camera driver took no device (status 0x%1)").arg(Status(status));
        return false;
    }
    status = machine_->pnp().send(camera_, kernel::PnpRequest::Start);
    if (!NT_SUCCESS(status)) {
        why = QString("the emulated camera did not start (status 0x%1)").arg(Status(status));
        return false;
    }
    return true;
}

EmulatedStack::~EmulatedStack()
{
    // The driver lets the camera go before the bus and the machine end.
    if (camera_ != nullptr)
        machine_->pnp().send(camera_, kernel::PnpRequest::Remove);
    bus_.reset();
    // What the driver still holds once its device is gone is a leak of its own.
    machine_->scheduler().drain();
    if (const std::string left = machine_->pool().describeOutstanding(); !left.empty())
        qWarning("capture: the emulated camera's driver left pool blocks: %s", left.c_str());
    machine_.reset();
}

void EmulatedStack::Unplug()
{
    if (camera_ == nullptr || unplugged_)
        return;
    unplugged_ = true;
    bus_->unplug(camera_);
    machine_->pnp().send(camera_, kernel::PnpRequest::SurpriseRemoval);
}

} // namespace capture
