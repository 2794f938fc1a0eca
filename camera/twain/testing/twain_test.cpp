/*
 * Prepares the surroundings in which a test creates a control, and checks what the control leaves
 * behind. The constructor sets default profile values and process-wide hooks; a test then adjusts
 * the profile, registry and devices before MakeControl writes the profile and creates the control.
 * Time moves through PassTime, which also runs the due timers. The destructor destroys the control
 * first, then restores the hooks and checks for leaked handles.
 */
#include "camera/twain/testing/twain_test.h"

#include <gtest/gtest.h>

#include "platform/core/profile.h"
#include "platform/devices/device_sets.h"
#include "platform/devices/installation.h"
#include "platform/kernel/interfaces.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/streaming/ks.h"
#include "platform/win32/folders.h"
#include "platform/win32/registry.h"
#include "platform/win32/timing.h"
#include "platform/win32/user_dialogs.h"
#include "platform/win32/window_timers.h"

namespace twain::testing {

TwainTest::TwainTest()
{
    // Only the map is filled here. A test can change or blank entries until MakeControl writes
    // them; after that, a change needs another WriteProfile.
    profile = {{"TWAIN_DS/PRODNAME", "Halo TWAIN"},
               {"USB_CAMERA/VID_PID", "VID_F1C7&PID_401A"},
               {"USB_CAMERA/DEVICE_NAME", "WebCam Halo"},
               {"VFW_LOC/VFW_LOC_NAME", "kn680vex.LOC"},
               {"VIDEO_FORMAT/WIDTH", "352"},
               {"VIDEO_FORMAT/HEIGHT", "288"},
               {"VIDEO_FORMAT/FOUR_CC", "I420"},
               {"REGISTRY_ENTRY/KEY_NAME_HDR", CameraKey}};
    win32::testing::Disk::Write(HostPath("C:\\TWAIN_32\\RVCAM\\RVCAM.DS"), "data source");
    win32::SetSleepMode(win32::SleepMode::AdvanceClock);
    // A test that expects a message box must install its own handler. Answering OK lets the code
    // under test carry on after the failure is noted.
    win32::SetMessageBoxHandler([](const std::string &, const std::string &, UINT) -> int {
        ADD_FAILURE() << "a message box the test did not expect";
        return win32::IDOK;
    });
}

TwainTest::~TwainTest()
{
    // Must come before the ledger checks, which would otherwise count the keys and device sets a
    // live control still holds.
    Destroy();
    // These settings outlive the fixture, so leaving them would carry one test's hooks into the
    // next.
    win32::SetMessageBoxHandler({});
    win32::SetFolderChooserHandler({});
    win32::SetSleepMode(win32::SleepMode::WaitForClock);
    EXPECT_EQ(win32::RegistryLedger::OpenKeys(), 0u);
    EXPECT_EQ(win32::DeviceSetLedger::OpenSets(), 0u);
}

std::filesystem::path TwainTest::HostPath(const std::string &userPath) { return *win32::HostPath(userPath); }

void TwainTest::WriteProfile()
{
    const std::filesystem::path file = HostPath("C:\\TWAIN_32\\RVCAM\\RVCAM.pro");
    // Starting from no file keeps a key that was blanked or erased since the last write from
    // surviving.
    std::filesystem::remove(file);
    for (const auto &[name, value] : profile) {
        if (value.empty())
            continue;
        // Splits at the first slash: "VIDEO_FORMAT/WIDTH" becomes the section VIDEO_FORMAT and the
        // key WIDTH.
        const size_t slash = name.find('/');
        EXPECT_TRUE(core::WriteProfileString(
            QString::fromStdString(file.string()), QString::fromStdString(name.substr(0, slash)),
            QString::fromStdString(name.substr(slash + 1)), QString::fromStdString(value)))
            << name;
    }
}

void TwainTest::WriteLocalization(const std::string &lines)
{
    win32::testing::Disk::Write(HostPath("C:\\TWAIN_32\\RVCAM\\RVCAM.loc"), "[LOCALIZE_STR]\n" + lines);
}

void TwainTest::SetDword(const char *name, int32_t value)
{
    HKEY key = nullptr;
    // Creates the key when absent. A failed assertion leaves only this helper, so the calling test
    // still continues.
    ASSERT_EQ(win32::RegCreateKeyExA(win32::HKEY_LOCAL_MACHINE, CameraKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                     nullptr),
              0);
    win32::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
    win32::RegCloseKey(key);
}

// Gives -1 when the key or the value is missing, so a stored -1 cannot be told from an absent
// value.
int32_t TwainTest::Dword(const char *name)
{
    HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, CameraKey, 0, KEY_READ, &key) != 0)
        return -1;
    int32_t value = -1;
    DWORD size = sizeof value;
    win32::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size);
    win32::RegCloseKey(key);
    return value;
}

void TwainTest::InstallCamera(const std::string &description)
{
    // The counter gives each camera its own instance path, ending in 1, then 2, so several with
    // the same description can be present together.
    const std::string instance = "USB\\VID_F1C7&PID_401A\\" + std::to_string(++devices_);
    devices::InstallDevice(machine().Registry(), {instance,
                                                  win32::GUID_DEVCLASS_IMAGE,
                                                  "Image",
                                                  {"USB\\VID_F1C7&PID_401A"},
                                                  description,
                                                  "Orvanta",
                                                  "",
                                                  {ks::CategoryCapture}});
    PDEVICE_OBJECT physical = bus_.AddPhysicalDevice(kernel::testing::ScriptedDriver::Succeed, instance);
    const std::string link = machine().Interfaces().RegisterInterface(physical, instance, ks::CategoryCapture, u"");
    // Registering an interface does not enable it; without this step the camera would not be
    // listed as present.
    machine().Interfaces().SetState(link, true);
}

TwainControl *TwainTest::MakeControl(int interactive)
{
    WriteProfile();
    control = CreateControl(ModuleFile, nullptr, 0x1234, &previewStarted, interactive);
    return control;
}

void TwainTest::Destroy()
{
    DestroyControl(control);
    // Lets a test destroy the control itself: the destructor's later call then passes null and not
    // a stale pointer.
    control = nullptr;
}

void TwainTest::PassTime(int milliseconds)
{
    machine().clock().Advance(std::chrono::milliseconds(milliseconds));
    win32::DispatchDueTimers();
}

} // namespace twain::testing
