/*
 * Implements the bridge interface on top of a dynamically loaded module. LoadBridge loads the
 * module and binds its exports into a table; only when the table is complete does it build a
 * bridge, which then owns the module. From there each call goes through its pointer in the table,
 * and the module's result code comes back unchanged. The module is freed with the bridge.
 */
#include "camera/pages/bridge.h"

#include "camera/contracts/rvcamif.h"
#include "platform/win32/modules.h"

namespace pages {
namespace {

namespace bind = rvcamif::exports;

// The pointer types are taken from the declarations in the contract header, so a changed signature
// there shows up as a compile error in the calls below. decltype does not evaluate its operand, so
// nothing here links against the module.
struct Exports {
    decltype(&DS2WDM_Init) init;
    decltype(&DS2WDM_Reset) reset;
    decltype(&DS2WDM_UseCamera2) useCamera2;
    decltype(&DS2WDM_GetVideoProcAmpRange) procAmpRange;
    decltype(&DS2WDM_GetVideoProcAmp) getProcAmp;
    decltype(&DS2WDM_SetVideoProcAmp) setProcAmp;
    decltype(&DS2WDM_GetCameraControlRange) cameraControlRange;
    decltype(&DS2WDM_GetCameraControl) getCameraControl;
    decltype(&DS2WDM_SetCameraControl) setCameraControl;
    decltype(&DS2WDM_Get_FLICKER) getFlicker;
    decltype(&DS2WDM_Set_FLICKER) setFlicker;
};

class ModuleBridge : public Bridge {
public:
    ModuleBridge(HMODULE module, const Exports &e) : module_(module), e_(e) {}
    // After this the pointers in the table lead nowhere, so camera handles must be reset before
    // the bridge is destroyed.
    ~ModuleBridge() override { win32::FreeLibrary(module_); }
    // A copy would free the same module a second time.
    ModuleBridge(const ModuleBridge &) = delete;
    ModuleBridge &operator=(const ModuleBridge &) = delete;

    BridgeHandle Init() override { return e_.init(); }
    int32_t Reset(BridgeHandle h) override { return e_.reset(h); }
    int32_t UseCamera2(BridgeHandle h, const char *description, const char *key, int32_t presence) override
    {
        return e_.useCamera2(h, description, key, presence);
    }
    int32_t GetVideoProcAmpRange(BridgeHandle h, uint32_t index, PropertyRange &range) override
    {
        return ReadRange(e_.procAmpRange, h, index, range);
    }
    int32_t GetVideoProcAmp(BridgeHandle h, uint32_t index, int32_t &value, int32_t &mode) override
    {
        // Unlike the range calls, this hands the caller's variables straight to the module, so
        // what they hold after a failure is up to the module.
        return e_.getProcAmp(h, index, &value, &mode);
    }
    int32_t SetVideoProcAmp(BridgeHandle h, uint32_t index, int32_t value, int32_t mode) override
    {
        return e_.setProcAmp(h, index, value, mode);
    }
    int32_t GetCameraControlRange(BridgeHandle h, uint32_t index, PropertyRange &range) override
    {
        return ReadRange(e_.cameraControlRange, h, index, range);
    }
    int32_t GetCameraControl(BridgeHandle h, uint32_t index, int32_t &value, int32_t &mode) override
    {
        return e_.getCameraControl(h, index, &value, &mode);
    }
    int32_t SetCameraControl(BridgeHandle h, uint32_t index, int32_t value, int32_t mode) override
    {
        return e_.setCameraControl(h, index, value, mode);
    }
    int32_t GetFlicker(BridgeHandle h, int32_t &mode) override { return e_.getFlicker(h, &mode); }
    int32_t SetFlicker(BridgeHandle h, int32_t mode) override { return e_.setFlicker(h, mode); }

private:
    // The bridge fills five longs in record order.
    static int32_t ReadRange(decltype(&DS2WDM_GetVideoProcAmpRange) fn, BridgeHandle h, uint32_t index,
                             PropertyRange &range)
    {
        // Zeroed first, so that an entry the module does not fill reads as 0.
        int32_t record[5] = {};
        const int32_t result = fn(h, index, record);
        // Only a result of 0 counts as success; after any other the caller's range keeps what it
        // held.
        if (result == 0)
            range = PropertyRange{record[0], record[1], record[2], record[3], record[4]};
        return result;
    }

    HMODULE module_;
    Exports e_;
};

} // namespace

// Returns null when the module cannot be loaded or lacks an export. Otherwise the caller owns the
// bridge and, through it, the loaded module.
std::unique_ptr<Bridge> LoadBridge(const std::string &moduleName)
{
    HMODULE library = win32::LoadLibraryA(moduleName.c_str());
    if (!library)
        return nullptr;
    Exports e{};
    // The chain stops at the first export that is missing, which leaves the later pointers null;
    // such a table is never used.
    const bool complete = win32::Bind(library, bind::Init, e.init) && win32::Bind(library, bind::Reset, e.reset) &&
                          win32::Bind(library, bind::UseCamera2, e.useCamera2) &&
                          win32::Bind(library, bind::GetVideoProcAmpRange, e.procAmpRange) &&
                          win32::Bind(library, bind::GetVideoProcAmp, e.getProcAmp) &&
                          win32::Bind(library, bind::SetVideoProcAmp, e.setProcAmp) &&
                          win32::Bind(library, bind::GetCameraControlRange, e.cameraControlRange) &&
                          win32::Bind(library, bind::GetCameraControl, e.getCameraControl) &&
                          win32::Bind(library, bind::SetCameraControl, e.setCameraControl) &&
                          win32::Bind(library, bind::Get_FLICKER, e.getFlicker) &&
                          win32::Bind(library, bind::Set_FLICKER, e.setFlicker);
    if (!complete) {
        // No bridge exists yet to free the module, so it has to be done here.
        win32::FreeLibrary(library);
        return nullptr;
    }
    return std::make_unique<ModuleBridge>(library, e);
}

} // namespace pages
