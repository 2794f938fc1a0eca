#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The pages' view of the camera bridge: the bridge library's exports the
// pages call, behind an interface so that tests put a fake camera there.
// Results are the bridge's: 0 success, a negative code on failure.
namespace pages {

using BridgeHandle = void *;

// A property's range as the bridge reports it, in this order.
struct PropertyRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 0;
    int32_t defaultValue = 0;
    int32_t capabilities = 0; // bit 0: automatic mode supported
};

// Property modes.
inline constexpr int32_t ModeAuto = 1;
inline constexpr int32_t ModeManual = 2;

class Bridge {
public:
    virtual ~Bridge() = default;

    virtual BridgeHandle Init() = 0;
    virtual int32_t Reset(BridgeHandle handle) = 0;
    // Binds to the capture device whose name equals the description.
    virtual int32_t UseCamera2(BridgeHandle handle, const char *description, const char *hardwareKey,
                               int32_t presenceCheck) = 0;
    virtual int32_t GetVideoProcAmpRange(BridgeHandle handle, uint32_t index, PropertyRange &range) = 0;
    virtual int32_t GetVideoProcAmp(BridgeHandle handle, uint32_t index, int32_t &value, int32_t &mode) = 0;
    virtual int32_t SetVideoProcAmp(BridgeHandle handle, uint32_t index, int32_t value, int32_t mode) = 0;
    virtual int32_t GetCameraControlRange(BridgeHandle handle, uint32_t index, PropertyRange &range) = 0;
    virtual int32_t GetCameraControl(BridgeHandle handle, uint32_t index, int32_t &value, int32_t &mode) = 0;
    virtual int32_t SetCameraControl(BridgeHandle handle, uint32_t index, int32_t value, int32_t mode) = 0;
    virtual int32_t GetFlicker(BridgeHandle handle, int32_t &mode) = 0;
    virtual int32_t SetFlicker(BridgeHandle handle, int32_t mode) = 0;
};

// The bridge library loaded by name through the platform's module loader;
// null when the module or one of the exports above is missing. The module
// is freed with the returned object.
std::unique_ptr<Bridge> LoadBridge(const std::string &moduleName);

// The module name of the camera's bridge.
inline const std::string BridgeModuleName = "RvcamIf.dll";

} // namespace pages
