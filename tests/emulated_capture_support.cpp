/*
 * Makes the emulated camera's test picture and installs the stub driver that delivers it. The
 * picture exists twice, as the bytes the simulated camera sends and as the colours expected from
 * the driver; both take their quarters from QuarterAt, so they cannot drift apart. The stub's
 * RGB24 mode and the installed driver are state of the process: a StubEmulatedCamera sets both and
 * its destructor undoes them, then ends the machine if it booted it.
 */
#include "tests/emulated_capture_support.h"

#include "camera/driver/framework/testing/stub_camera.h"
#include "platform/capture/emulated_camera.h"
#include "platform/services/process_machine.h"
#include "platform/usb/simulated_camera.h"

#include <algorithm>

namespace capture::testing {

namespace {

// One byte a pixel. The three colours share no bits and White is all of them together: 0xE0 | 0x1C
// | 0x03 = 0xFF.
constexpr uint8_t Red = 0xE0, Green = 0x1C, Blue = 0x03, White = 0xFF, Black = 0x00;
constexpr int BarSide = 8;

uint8_t QuarterAt(int x, int y)
{
    if (y < StubCameraHeight / 2)
        return x < StubCameraWidth / 2 ? Red : Green;
    return x < StubCameraWidth / 2 ? Blue : White;
}

} // namespace

std::vector<uint8_t> StubCameraFrame(uint32_t n)
{
    std::vector<uint8_t> frame(StubCameraWidth * StubCameraHeight);
    for (int y = 0; y < StubCameraHeight; ++y)
        for (int x = 0; x < StubCameraWidth; ++x)
            frame[y * StubCameraWidth + x] = QuarterAt(x, y);
    // The bar moves 16 columns a frame: frame 1 has it at 16, frame 21 at 336, and frame 22 is
    // back at 0. Frames 22 apart are therefore equal.
    const int bar = int(n * 2 * BarSide % StubCameraWidth);
    for (int y = StubCameraHeight - BarSide; y < StubCameraHeight; ++y)
        std::fill_n(frame.begin() + y * StubCameraWidth + bar, std::min(BarSide, StubCameraWidth - bar), Black);
    return frame;
}

// Each pixel takes the colour of its place in the full picture. Multiplying before dividing keeps
// the integer arithmetic exact enough: at width 176, x = 88 gives 88 * 352 / 176 = 176, the first
// column of the right half.
QImage StubCameraPicture(const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y,
                             0xFF000000 |
                                 camframe::testing::StubRgb24Colour(QuarterAt(x * StubCameraWidth / size.width(),
                                                                              y * StubCameraHeight / size.height())));
    return picture;
}

StubEmulatedCamera::StubEmulatedCamera(const std::string &friendlyName) : friendlyName_(friendlyName)
{
    // A second object alive beside the first finds the machine running and leaves booted_ false,
    // so that only the one that booted the machine ends it.
    if (services::ProcessMachine::Running() == nullptr) {
        std::string why;
        booted_ = services::ProcessMachine::Boot({}, {}, why) != nullptr;
    }
    Install();
}

StubEmulatedCamera::~StubEmulatedCamera()
{
    UninstallEmulatedCameraDriver();
    camframe::testing::SetStubRgb24(false);
    if (booted_) {
        if (const std::string left = services::ProcessMachine::End(); !left.empty())
            qWarning("capture: the emulated camera's driver left pool blocks: %s", left.c_str());
    }
}

void StubEmulatedCamera::Install()
{
    // Set at each installation, because a test may have switched the mode off since the last one.
    camframe::testing::SetStubRgb24(true);
    InstallEmulatedCameraDriver({.service = "RvcamVd",
                                 .entry = camframe::testing::StubDriverEntry,
                                 .friendlyName = friendlyName_,
                                 .camera = [] {
                                     auto camera = std::make_unique<usb::SimulatedCamera>();
                                     camera->SetFrameSource(StubCameraFrame);
                                     return camera;
                                 }});
}

} // namespace capture::testing
