// The simulated camera whose sensor is the pipeline's scene.

#include "camera/driver/minidriver/rvcamvd.h"
#include "camera/driver/pipeline/chip.h"
#include "camera/driver/pipeline/scene.h"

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
    camera->SetEepromWord(17, rvcam::pipeline::EepromImage::Signature);
    // The colour gains the bridge starts with, until the driver writes its own.
    camera->SetRegister(0x8651, rvcam::pipeline::ColourGains::NeutralRed);
    camera->SetRegister(0x8653, rvcam::pipeline::ColourGains::NeutralBlue);
    auto encoder = std::make_shared<rvcam::pipeline::EncoderC>();
    camera->SetChipFrameSource([encoder](uint32_t number, const usb::SimulatedCamera::ChipView &chip) {
        int width, height;
        FrameSize(chip.registers[0x8500], width, height);
        const rvcam::pipeline::SensorExposure exposure{chip.sensor[9], chip.sensor[0x35]};
        const rvcam::pipeline::ColourGains gains{chip.registers[0x8651], chip.registers[0x8653]};
        const rvcam::pipeline::Scene scene(width, height);
        const int mode = chip.registers[0x8101] == 2 ? 2 : 0;
        return rvcam::pipeline::RawFrame(scene.Capture(number, exposure, gains), static_cast<uint8_t>(number), *encoder,
                                         mode);
    });
    return camera;
}

} // namespace rvcamvd
