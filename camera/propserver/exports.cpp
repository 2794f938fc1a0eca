// The property server's module: its class table, the two exports the
// component library calls, and the work done when the library is loaded
// and unloaded.

#include "camera/propserver/class_ids.h"
#include "camera/propserver/custom_camera_prop.h"
#include "camera/propserver/flicker_page.h"
#include "camera/propserver/ranged_page.h"

// Matches a requested class identifier against the table and lets the server library build the
// class object with that row's create routine. One ServerModule is handed to this work and later
// asked whether the library may be unloaded, so both exports must go through Module().
#define RVCAMDX_EXPORT extern "C" __attribute__((visibility("default")))

namespace propserver {

namespace {

// Both ranged pages come from one class; their create routines tell them apart, so each must stay
// beside its own identifier.
const com::ServerClass ClassTable[] = {
    {u"IKNCustomCameraProp", CLSID_CustomCameraProp, CustomCameraPropPlugin::Create},
    {u"KN Custom Property Page", CLSID_AntiFlickerPage, AntiFlickerPage::Create},
    {u"KN VideoProcAmp Property Page", CLSID_ProcAmpPage, RangedPage::CreateProcAmp},
    {u"KN CameraControl Property Page", CLSID_CameraControlPage, RangedPage::CreateCameraControl},
};

__attribute__((constructor)) void Attach() { com::RunLoadRoutines(ClassTable, true); }
__attribute__((destructor)) void Detach() { com::RunLoadRoutines(ClassTable, false); }

// A local static, so it exists by the time the first export needs it.
com::ServerModule &Module()
{
    static com::ServerModule module;
    return module;
}

} // namespace

} // namespace propserver

RVCAMDX_EXPORT com::HRESULT DllGetClassObject(const GUID *clsid, const GUID *iid, void **out)
{
    if (clsid == nullptr || iid == nullptr)
        return com::E_POINTER;
    // No C++ exception may leave through the C interface, so any becomes a result code.
    try {
        return com::ServeClassObject(propserver::Module(), propserver::ClassTable, *clsid, *iid, out);
    } catch (...) {
        return com::E_UNEXPECTED;
    }
}

RVCAMDX_EXPORT com::HRESULT DllCanUnloadNow() { return propserver::Module().CanUnloadNow(); }
