#pragma once

// For tests of the emulated camera: the camera framework's stub minidriver,
// in its RGB24 mode, as the emulated camera's driver, and the picture its
// camera shows.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <string>
#include <vector>

namespace capture::testing {

// The camera's picture: red, green, blue and white quarters from the top
// left, so that a picture upside down or mirrored shows; frame n has a black
// bar along its bottom edge at a place of its own, so that frames tell
// themselves apart. Bytes as the stub's RGB24 mode takes them.
std::vector<uint8_t> StubCameraFrame(uint32_t n);
constexpr int StubCameraWidth = 352, StubCameraHeight = 288;

// The quarters as the driver delivers them at a size (without the bar).
QImage StubCameraPicture(const QSize &size = {StubCameraWidth, StubCameraHeight});

// The stub installed as the emulated camera's driver, its camera named
// friendlyName, while it lives; the process's machine (one without a disk,
// unless one runs already) lives as long, and what the drivers left in its
// pool at its end is logged as the stack logs it.
class StubEmulatedCamera {
public:
    explicit StubEmulatedCamera(const std::string &friendlyName = "Gate Camera");
    ~StubEmulatedCamera();
    StubEmulatedCamera(const StubEmulatedCamera &) = delete;
    StubEmulatedCamera &operator=(const StubEmulatedCamera &) = delete;

    // Installs it again, after a test installed another driver.
    void Install();

private:
    std::string friendlyName_;
    bool booted_ = false;
};

} // namespace capture::testing
