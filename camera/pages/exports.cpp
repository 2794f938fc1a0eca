// The export of the TWAIN settings dialog library: C linkage, a plain name,
// and nothing thrown inside gets past it.

#include "camera/contracts/twain_libraries.h"
#include "camera/pages/settings_dialog.h"

#define RVCAMDP_EXPORT extern "C" __attribute__((visibility("default")))

RVCAMDP_EXPORT int KNDSEXPG_Open(const char *deviceDescription, const char *vidPid, const char *locFileName)
{
    try {
        return pages::OpenCameraSettings(deviceDescription, vidPid, locFileName);
    } catch (...) {
        return 0;
    }
}
