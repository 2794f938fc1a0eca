#include "tools/camera-outside/twainhost/fixture_storage.h"

#include "platform/win32/modules.h"
#include "tools/camera-outside/bulk_sim.h"

namespace camera_outside {

FixtureStorage::FixtureStorage(const std::filesystem::path &fixture)
{
    // Held while the host runs, so that the storage library's own load of
    // the stand-in finds it set.
    module_ = win32::LoadLibraryA("RvcamDn.dll");
    auto *setFixture = module_ ? reinterpret_cast<decltype(&BULKSIM_SetFixture)>(
                                     win32::GetProcAddress(module_, "BULKSIM_SetFixture"))
                               : nullptr;
    if (!setFixture) {
        if (module_)
            win32::FreeLibrary(module_);
        module_ = nullptr;
        return;
    }
    setFixture(fixture.c_str());
}

FixtureStorage::~FixtureStorage()
{
    if (module_)
        win32::FreeLibrary(module_);
}

} // namespace camera_outside
