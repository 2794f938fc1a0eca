/*
 * Turns the camera's C++ methods into plain functions with pointer parameters and lists them under
 * their export names. They all reach one camera through Camera(), so what a test sets up on
 * ExportedCamera is what the exports answer with, until ResetExportedCamera puts a new camera in
 * its place.
 */
#include "camera/pages/testing/fake_bridge_exports.h"

#include <algorithm>
#include <memory>

namespace pages::testing {
namespace {

// Gives out the owning pointer and not the camera, because ResetExportedCamera assigns to it. The
// first camera is made on the first call.
std::unique_ptr<FakeBridge> &Camera()
{
    static std::unique_ptr<FakeBridge> camera = std::make_unique<FakeBridge>();
    return camera;
}

// A range read into the bridge's five longs.
int32_t ReadRange(int32_t (FakeBridge::*read)(BridgeHandle, uint32_t, PropertyRange &), void *h, uint32_t i, int32_t *r)
{
    PropertyRange range;
    const int32_t result = (*Camera().*read)(h, i, range);
    if (result == 0) {
        // The order is fixed by position: exposure on a fresh camera comes out as -13, -1, 1, -6,
        // 3. On a failed read r is left untouched.
        const int32_t record[5] = {range.minimum, range.maximum, range.step, range.defaultValue, range.capabilities};
        std::copy(record, record + 5, r);
    }
    return result;
}

void *Init() { return Camera()->Init(); }
int32_t Reset(void *h) { return Camera()->Reset(h); }
int32_t UseCamera2(void *h, const char *d, const char *k, int32_t p) { return Camera()->UseCamera2(h, d, k, p); }
int32_t ProcAmpRange(void *h, uint32_t i, int32_t *r) { return ReadRange(&FakeBridge::GetVideoProcAmpRange, h, i, r); }
// v and f are turned straight into references, so both must point to storage, even for an index
// that fails.
int32_t GetProcAmp(void *h, uint32_t i, int32_t *v, int32_t *f) { return Camera()->GetVideoProcAmp(h, i, *v, *f); }
int32_t SetProcAmp(void *h, uint32_t i, int32_t v, int32_t f) { return Camera()->SetVideoProcAmp(h, i, v, f); }
int32_t CameraControlRange(void *h, uint32_t i, int32_t *r)
{
    return ReadRange(&FakeBridge::GetCameraControlRange, h, i, r);
}
int32_t GetCameraControl(void *h, uint32_t i, int32_t *v, int32_t *f)
{
    return Camera()->GetCameraControl(h, i, *v, *f);
}
int32_t SetCameraControl(void *h, uint32_t i, int32_t v, int32_t f) { return Camera()->SetCameraControl(h, i, v, f); }
int32_t GetFlicker(void *h, int32_t *v) { return Camera()->GetFlicker(h, *v); }
int32_t SetFlicker(void *h, int32_t v) { return Camera()->SetFlicker(h, v); }

} // namespace

// A name is all that ties a caller to a function here, so a wrapper's parameters must stay in step
// with the shape expected under its name.
win32::Modules::Exports FakeBridgeExports()
{
    using win32::Modules;
    return {
        {"DS2WDM_Init", Modules::EntryOf(&Init)},
        {"DS2WDM_Reset", Modules::EntryOf(&Reset)},
        {"DS2WDM_UseCamera2", Modules::EntryOf(&UseCamera2)},
        {"DS2WDM_GetVideoProcAmpRange", Modules::EntryOf(&ProcAmpRange)},
        {"DS2WDM_GetVideoProcAmp", Modules::EntryOf(&GetProcAmp)},
        {"DS2WDM_SetVideoProcAmp", Modules::EntryOf(&SetProcAmp)},
        {"DS2WDM_GetCameraControlRange", Modules::EntryOf(&CameraControlRange)},
        {"DS2WDM_GetCameraControl", Modules::EntryOf(&GetCameraControl)},
        {"DS2WDM_SetCameraControl", Modules::EntryOf(&SetCameraControl)},
        {"DS2WDM_Get_FLICKER", Modules::EntryOf(&GetFlicker)},
        {"DS2WDM_Set_FLICKER", Modules::EntryOf(&SetFlicker)},
    };
}

// The reference holds only until the next ResetExportedCamera, which destroys the camera it refers
// to.
FakeBridge &ExportedCamera() { return *Camera(); }

// The log, the handle count and all changed properties go with the old camera. Handles it gave out
// point into it and must not be used afterwards.
void ResetExportedCamera() { Camera() = std::make_unique<FakeBridge>(); }

} // namespace pages::testing
