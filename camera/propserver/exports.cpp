// The property server's module: its class table, the two exports the
// component library calls, and the work done when the library is loaded
// and unloaded.

#include "class_ids.h"
#include "custom_camera_prop.h"
#include "flicker_page.h"
#include "ranged_page.h"
#include "server_module.h"
#include "win32/version.h"

#define RVCAMDX_EXPORT extern "C" __attribute__((visibility("default")))

namespace propserver {

namespace {

const com::ServerClass classTable[] = {
    {u"IKNCustomCameraProp", CLSID_CustomCameraProp, CustomCameraPropPlugin::Create},
    {u"KN Custom Property Page", CLSID_AntiFlickerPage, AntiFlickerPage::Create},
    {u"KN VideoProcAmp Property Page", CLSID_ProcAmpPage, RangedPage::CreateProcAmp},
    {u"KN CameraControl Property Page", CLSID_CameraControlPage, RangedPage::CreateCameraControl},
};

unsigned long platformId = 1;

__attribute__((constructor)) void attach()
{
    win32::OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    platformId = win32::GetVersionExA(&version) ? version.dwPlatformId : 1;
    com::runLoadRoutines(classTable, true);
}

__attribute__((destructor)) void detach() { com::runLoadRoutines(classTable, false); }

} // namespace

com::ServerModule &Module()
{
    static com::ServerModule module;
    return module;
}

unsigned long PlatformId() { return platformId; }

} // namespace propserver

RVCAMDX_EXPORT com::HRESULT DllGetClassObject(const GUID *clsid, const GUID *iid, void **out)
{
    if (clsid == nullptr || iid == nullptr)
        return com::E_POINTER;
    try {
        return com::serveClassObject(propserver::Module(), propserver::classTable, *clsid, *iid, out);
    } catch (...) {
        return com::E_UNEXPECTED;
    }
}

RVCAMDX_EXPORT com::HRESULT DllCanUnloadNow() { return propserver::Module().canUnloadNow(); }
