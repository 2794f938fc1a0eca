// The driver's installation on an emulated machine, and the simulated
// camera whose sensor is the pipeline's scene.

#include <filesystem>

#include "kernel/pnp_manager.h"
#include "kernel/system_files.h"
#include "pipeline/chip.h"
#include "pipeline/scene.h"
#include "registry/store.h"
#include "rvcamvd.h"

namespace rvcamvd {

namespace {

// The frame size the bridge's mode code (register 0x8500) selects.
void FrameSize(uint8_t modeCode, int &width, int &height)
{
    switch (modeCode) {
    case 5: width = 160, height = 120; break;
    case 12: width = 176, height = 144; break;
    case 17: width = 320, height = 240; break;
    default: width = 352, height = 288; break;
    }
}

} // namespace

std::unique_ptr<usb::SimulatedCamera> MakeSimulatedCamera(usb::SimulatedCamera::Options options)
{
    options.bridgeRegisters = true;
    auto camera = std::make_unique<usb::SimulatedCamera>(options);
    camera->setEepromWord(17, rvcam::pipeline::EepromImage::kSignature);
    auto encoder = std::make_shared<rvcam::pipeline::EncoderC>();
    camera->setChipFrameSource([encoder](uint32_t number, const usb::SimulatedCamera::ChipView &chip) {
        int width, height;
        FrameSize(chip.registers[0x8500], width, height);
        const rvcam::pipeline::SensorExposure exposure{chip.sensor[9], chip.sensor[0x35]};
        const rvcam::pipeline::Scene scene(width, height);
        const int mode = chip.registers[0x8101] == 2 ? 2 : 0;
        return rvcam::pipeline::RawFrame(scene.Capture(number, exposure), static_cast<uint8_t>(number), *encoder, mode);
    });
    return camera;
}

NTSTATUS Install(kernel::Machine &machine, usb::Bus &bus, std::unique_ptr<usb::SimulatedCamera> camera,
                 Installation &installed, usb::PortOptions port)
{
    machine.registry().createKey(kSettingsKey);
    if (const auto folder = machine.files().hostPath(u"\\SystemRoot\\twain_32\\Orvanta\\RV2040B")) {
        std::error_code ignored;
        std::filesystem::create_directories(*folder, ignored);
    }
    NTSTATUS status = STATUS_SUCCESS;
    if (installed.driver == nullptr) {
        installed.driver = machine.loadDriver(kServiceName, DriverEntry, status);
        if (installed.driver == nullptr)
            return status;
    }
    installed.camera = camera.get();
    if (port.friendlyName.empty())
        port.friendlyName = kDeviceName;
    installed.physicalDevice = bus.plug(std::move(camera), port);
    status = machine.pnp().addDevice(installed.driver, installed.physicalDevice);
    if (NT_SUCCESS(status))
        status = machine.pnp().send(installed.physicalDevice, kernel::PnpRequest::Start);
    // A camera that did not start has no started adapter, so no capture
    // host lists it; the reason stays in the machine's trace.
    if (!NT_SUCCESS(status))
        DbgPrint("RvcamVd: %s did not start (0x%08X)\n", kDeviceName, static_cast<unsigned>(status));
    return status;
}

} // namespace rvcamvd
