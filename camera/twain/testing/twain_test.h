#pragma once

// The fixture of the TWAIN control's tests: a machine on a test disk, the
// module's folder staged on drive C: with its data source, profile and
// localisation files, the outside libraries faked, and the camera's
// registry values and imaging devices as a test sets them.

#include <map>
#include <string>

#include "camera/twain/control.h"
#include "camera/twain/testing/fake_outside.h"
#include "platform/kernel/testing/scripted_driver.h"
#include "platform/kernel/types.h"
#include "platform/win32/testing/disk.h"

namespace twain::testing {

constexpr const char *ModuleFile = "C:\\TWAIN_32\\RVCAM\\RvcamCt.dll";
constexpr const char *CameraKey = "Software\\Orvanta Tech\\Web Cameras\\RV2040B";

class TwainTest : public win32::testing::UserModeTest {
protected:
    TwainTest();
    ~TwainTest() override;

    // The profile's values by "SECTION/KEY"; an empty value leaves the key out.
    std::map<std::string, std::string> profile;
    void WriteProfile();
    void WriteLocalization(const std::string &lines);

    void SetDword(const char *name, int32_t value);
    int32_t Dword(const char *name);
    // A present imaging device of that description.
    void InstallCamera(const std::string &description);

    // Writes the profile and makes the control: null when creation failed.
    TwainControl *MakeControl(int interactive = 1);
    void Destroy();

    // Moves the clock and runs the window timers that came due.
    void PassTime(int milliseconds);

    std::filesystem::path HostPath(const std::string &userPath);

    FakeOutside outside;
    TwainControl *control = nullptr;
    int previewStarted = -1;

private:
    kernel::testing::ScriptedDriver bus_{"testbus"};
    int devices_ = 0;
};

} // namespace twain::testing
