/*
 * Joins the capture side to the process's one emulated machine. Join hands out the live stack, or
 * takes hold of the machine and, for a rig's driver, has Start load it, plug its camera in and
 * start the device. The stack lasts as long as somebody keeps its shared pointer; its destructor
 * then takes the rig's camera and driver away and releases the machine. Unplug only removes the
 * cameras, and the stack itself stays.
 */
#include "platform/capture/emulated_stack.h"

#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/pool.h"
#include "platform/services/process_machine.h"
#include "platform/usb/bus.h"
#include "platform/usb/simulated_camera.h"

namespace capture {

namespace {

std::weak_ptr<EmulatedStack> &Current()
{
    // Weak, so that this record keeps no stack alive: once the last holder lets go, lock gives
    // null and the next Join builds a new one.
    static std::weak_ptr<EmulatedStack> current;
    return current;
}

// Always at least eight hex digits, without the sign NTSTATUS carries: STATUS_UNSUCCESSFUL gives
// C0000001.
QString Status(NTSTATUS status) { return QString::number(ULONG(status), 16).toUpper().rightJustified(8, u'0'); }

} // namespace

std::shared_ptr<EmulatedStack> EmulatedStack::Running() { return Current().lock(); }

std::shared_ptr<EmulatedStack> EmulatedStack::Join(const std::optional<EmulatedCameraDriver> &driver, QString &why)
{
    if (std::shared_ptr<EmulatedStack> running = Running())
        return running;
    std::string reason;
    services::ProcessMachine *machine = services::ProcessMachine::Hold(reason);
    if (machine == nullptr) {
        why = "the emulated machine did not start: " + QString::fromStdString(reason);
        return nullptr;
    }
    // From here on the destructor pairs the Hold above with its Release, so a failed Start needs
    // none of its own. The constructor is private, which rules out make_shared.
    std::shared_ptr<EmulatedStack> stack(new EmulatedStack);
    stack->machine_ = machine;
    if (driver && !stack->Start(*driver, why))
        return nullptr; // the stack's end lets the machine go

    // Recorded only after Start succeeded, so Running never gives a half-started stack.
    Current() = stack;
    return stack;
}

bool EmulatedStack::Start(const EmulatedCameraDriver &driver, QString &why)
{
    kernel::Machine &machine = machine_->machine();
    // Counted before the driver loads, so that StopRigDriver reports only the growth: 12 blocks
    // now and 15 at the end read as 3 more.
    poolBlocks_ = machine.pool().Outstanding().size();
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    driver_ = driver.entry != nullptr ? machine.LoadDriver(driver.service, driver.entry, status)
                                      : machine.LoadDriver(driver.service, driver.library, status);
    if (driver_ == nullptr) {
        why = QString("the camera driver %1 did not load (status 0x%2)")
                  .arg(QString::fromStdString(driver.service), Status(status));
        return false;
    }
    usb::PortOptions port;
    port.friendlyName = driver.friendlyName;
    camera_ = machine_->bus().PlugIn(driver.camera ? driver.camera() : std::make_unique<usb::SimulatedCamera>(), port);
    status = camera_ == nullptr ? STATUS_INSUFFICIENT_RESOURCES : machine.Pnp().AddDevice(driver_, camera_);
    if (!NT_SUCCESS(status)) {
        camera_ = nullptr;
        why = QString("the camera driver took no device (status 0x%1)").arg(Status(status));
        return false;
    }
    // When this fails camera_ stays set, so the destructor still pulls the camera out and sends
    // Remove before it unloads the driver.
    status = machine.Pnp().SendRequest(camera_, kernel::PnpRequest::Start);
    if (!NT_SUCCESS(status)) {
        why = QString("the emulated camera did not start (status 0x%1)").arg(Status(status));
        return false;
    }
    return true;
}

EmulatedStack::~EmulatedStack()
{
    // Goes first, because unloading the driver needs the machine that Release gives up.
    StopRigDriver();
    services::ProcessMachine::Release();
}

void EmulatedStack::StopRigDriver()
{
    if (driver_ == nullptr)
        return;
    // The rig's driver lets its camera go, and its port goes, before the
    // driver is unloaded.
    kernel::Machine &machine = machine_->machine();
    if (camera_ != nullptr) {
        // After Unplug the camera is already off the bus, but its driver has only had the surprise
        // removal; the final Remove is still due.
        if (!unplugged_)
            machine_->bus().PullOut(camera_);
        machine.Pnp().SendRequest(camera_, kernel::PnpRequest::Remove);
    }
    machine.scheduler().Drain();
    machine.UnloadDriver(driver_);
    // What the driver still holds once its device is gone is a leak of its own.
    if (const size_t blocks = machine.pool().Outstanding().size(); blocks > poolBlocks_)
        qWarning("capture: the emulated camera's driver left pool blocks: %zu more than at its start",
                 blocks - poolBlocks_);
}

void EmulatedStack::Unplug()
{
    if (unplugged_)
        return;
    // Set before any request goes out, so a second call returns at once and StopRigDriver does not
    // pull the same camera out again.
    unplugged_ = true;
    kernel::Machine &machine = machine_->machine();
    std::vector<PDEVICE_OBJECT> cameras;
    if (camera_ != nullptr)
        cameras.push_back(camera_);
    for (const services::BootDevice &device : machine_->Devices()) {
        if (device.physicalDevice != nullptr && NT_SUCCESS(device.status))
            cameras.push_back(device.physicalDevice);
    }
    for (PDEVICE_OBJECT camera : cameras) {
        machine_->bus().PullOut(camera);
        machine.Pnp().SendRequest(camera, kernel::PnpRequest::SurpriseRemoval);
    }
}

} // namespace capture
