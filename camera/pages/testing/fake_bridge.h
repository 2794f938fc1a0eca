#pragma once

#include "camera/pages/bridge.h"

#include <QStringList>
#include <array>

// A camera behind the bridge interface, for the pages' tests and
// screenshots: properties with ranges, values and modes, a flicker mode,
// failures on demand, and a log of every set call.
namespace pages::testing {

struct FakeProperty {
    bool served = true; // false: the range read fails
    PropertyRange range{0, 255, 1, 128, 3};
    int32_t value = 128;
    int32_t mode = ModeManual;
    bool setFails = false;
};

class FakeBridge : public Bridge {
public:
    FakeBridge();

    std::array<FakeProperty, 9> procAmp;
    std::array<FakeProperty, 7> cameraControl;
    int32_t flicker = 0;
    bool flickerReadFails = false;
    int32_t bindResult = 0;
    bool initFails = false;

    // "procamp k value mode", "camera k value mode", "flicker mode", and
    // "init", "bind <description>", "reset".
    QStringList calls;
    int liveHandles = 0;

    BridgeHandle Init() override;
    int32_t Reset(BridgeHandle handle) override;
    int32_t UseCamera2(BridgeHandle handle, const char *description, const char *hardwareKey,
                       int32_t presenceCheck) override;
    int32_t GetVideoProcAmpRange(BridgeHandle handle, uint32_t index, PropertyRange &range) override;
    int32_t GetVideoProcAmp(BridgeHandle handle, uint32_t index, int32_t &value, int32_t &mode) override;
    int32_t SetVideoProcAmp(BridgeHandle handle, uint32_t index, int32_t value, int32_t mode) override;
    int32_t GetCameraControlRange(BridgeHandle handle, uint32_t index, PropertyRange &range) override;
    int32_t GetCameraControl(BridgeHandle handle, uint32_t index, int32_t &value, int32_t &mode) override;
    int32_t SetCameraControl(BridgeHandle handle, uint32_t index, int32_t value, int32_t mode) override;
    int32_t GetFlicker(BridgeHandle handle, int32_t &mode) override;
    int32_t SetFlicker(BridgeHandle handle, int32_t mode) override;

    // The set calls only, in order.
    QStringList Sets() const;

private:
    int handle_ = 0;
};

} // namespace pages::testing
