// A bridge library of the exports' shapes over a fake camera, so that tests
// load a bridge by name as the pages do.

#include "testing/fake_bridge.h"

// Offers one in-memory camera as C functions that can be looked up by name in a loaded library. C
// linkage keeps the names unmangled, and default visibility keeps them exported when the build
// hides symbols. No export replaces the camera, so its settings and log carry over from one caller
// to the next while the library stays loaded.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Made on the first export call and shared by all of them.
pages::testing::FakeBridge &Camera()
{
    static pages::testing::FakeBridge camera;
    return camera;
}
} // namespace

// The handle is an address inside the static camera, so Reset has nothing to free and only lowers
// the count.
FAKE_EXPORT void *DS2WDM_Init() { return Camera().Init(); }
FAKE_EXPORT int32_t DS2WDM_Reset(void *h) { return Camera().Reset(h); }
FAKE_EXPORT int32_t DS2WDM_UseCamera2(void *h, const char *d, const char *k, int32_t p)
{
    return Camera().UseCamera2(h, d, k, p);
}
// r needs room for five values and is written only when the result is 0. Index 7 of a fresh camera
// gives 2800, 6500, 10, 4600, 3.
FAKE_EXPORT int32_t DS2WDM_GetVideoProcAmpRange(void *h, uint32_t i, int32_t *r)
{
    pages::PropertyRange range;
    const int32_t result = Camera().GetVideoProcAmpRange(h, i, range);
    if (result == 0) {
        r[0] = range.minimum;
        r[1] = range.maximum;
        r[2] = range.step;
        r[3] = range.defaultValue;
        r[4] = range.capabilities;
    }
    return result;
}
FAKE_EXPORT int32_t DS2WDM_GetVideoProcAmp(void *h, uint32_t i, int32_t *v, int32_t *f)
{
    return Camera().GetVideoProcAmp(h, i, *v, *f);
}
FAKE_EXPORT int32_t DS2WDM_SetVideoProcAmp(void *h, uint32_t i, int32_t v, int32_t f)
{
    return Camera().SetVideoProcAmp(h, i, v, f);
}
// At the start only index 4 is served: the others below 7 give -9, and 7 or more gives -1.
FAKE_EXPORT int32_t DS2WDM_GetCameraControlRange(void *h, uint32_t i, int32_t *r)
{
    pages::PropertyRange range;
    const int32_t result = Camera().GetCameraControlRange(h, i, range);
    if (result == 0) {
        r[0] = range.minimum;
        r[1] = range.maximum;
        r[2] = range.step;
        r[3] = range.defaultValue;
        r[4] = range.capabilities;
    }
    return result;
}
FAKE_EXPORT int32_t DS2WDM_GetCameraControl(void *h, uint32_t i, int32_t *v, int32_t *f)
{
    return Camera().GetCameraControl(h, i, *v, *f);
}
FAKE_EXPORT int32_t DS2WDM_SetCameraControl(void *h, uint32_t i, int32_t v, int32_t f)
{
    return Camera().SetCameraControl(h, i, v, f);
}
FAKE_EXPORT int32_t DS2WDM_Get_FLICKER(void *h, int32_t *v) { return Camera().GetFlicker(h, *v); }
FAKE_EXPORT int32_t DS2WDM_Set_FLICKER(void *h, int32_t v) { return Camera().SetFlicker(h, v); }
