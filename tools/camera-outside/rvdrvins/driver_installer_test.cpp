// Two cameras installed by the driver installer with the real co-installer
// and the minidriver on the emulated machine: the second camera is numbered
// in all four places, the wizard starts for each with the camera count, and
// the HAL service's device opens.

#include "tools/camera-outside/rvdrvins/driver_installer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/devices/installation.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/machine.h"
#include "platform/registry/value.h"
#include "platform/services/service_manager.h"
#include "platform/services/testing/machine_test.h"
#include "platform/win32/launcher.h"
#include "platform/win32/modules.h"
#include "platform/win32/resource_modules.h"
#include "platform/win32/timing.h"

namespace rvdrvins {
namespace {

// The interface class under which the tests look up a camera's FriendlyName.
constexpr const char *CaptureClass = "{65E8773D-8F56-11D0-A3B9-00A0C9223196}";

// Each test gets a machine from MachineTest, with process-wide settings changed around it: the
// clock, the launch record and the folders searched for modules, resources and drivers.
class DriverInstallerTest : public services::testing::MachineTest {
protected:
    DriverInstallerTest() : MachineTest({true, kernel::SchedulerMode::Worker})
    {
        // With the program folder searched, bare names such as RvcamPn.dll are enough in the
        // options.
        win32::Modules::AddSearchFolder(PROGRAM_DIR);
        win32::ResourceModules::AddSearchFolder(PROGRAM_DIR);
        win32::ServiceManager::AddDriverFolder(PROGRAM_DIR);
        // Sleeps move the clock on instead of waiting for it, so waits during the installation
        // cost no real time.
        win32::SetSleepMode(win32::SleepMode::AdvanceClock);
        // Programs are noted, not started. WizardLaunches reads this record.
        win32::LaunchLedger::SetRecording(true);
        std::ifstream file(PACKAGE_FILE);
        std::stringstream text;
        text << file.rdbuf();
        // InstallCameras works from the text and does not open the package file itself, so the
        // fixture has to supply it.
        options_.packageText = text.str();
    }
    ~DriverInstallerTest() override
    {
        // Both modes are global to the process and would otherwise carry over into later tests.
        win32::LaunchLedger::SetRecording(false);
        win32::SetSleepMode(win32::SleepMode::WaitForClock);
    }

    // Opens the device as a separate process would. The handle is closed again on success, so the
    // check can be repeated.
    bool HalServiceOpens()
    {
        PEPROCESS process = machine().CreateProcess("rvcamvf");
        // Unescaped, the path is \\.\RVCAM_CDI, the Win32 form of a device name.
        const auto opened = machine().Io().Open(process, u"\\\\.\\RVCAM_CDI");
        if (opened.status == STATUS_SUCCESS)
            machine().Io().Close(process, opened.handle);
        return opened.status == STATUS_SUCCESS;
    }

    // Keeps only the arguments of the wizard's launches, in the order recorded, so that other
    // programs started during the installation do not disturb the comparison.
    std::vector<std::vector<std::string>> WizardLaunches()
    {
        std::vector<std::vector<std::string>> wizard;
        for (const auto &launch : win32::LaunchLedger::Launches()) {
            if (launch.program.ends_with("RvcamCf.exe"))
                wizard.push_back(launch.arguments);
        }
        return wizard;
    }

    // A missing value and one that is not a string both read as "(none)", so a failed expectation
    // prints a readable text instead of dereferencing an empty optional.
    std::string Text(const std::string &key, const char *name)
    {
        const auto v = machine().Registry().value(key, name);
        const auto t = v ? v->AsString() : std::nullopt;
        return t ? registry::ToUtf8(*t) : "(none)";
    }

    // This initializer runs before the constructor's body, which then adds the package's text to
    // the same object.
    Options options_ = [] {
        Options o;
        o.hardwareId = "USB\\VID_F1C7&PID_401A";
        o.plugin = "RvcamPn.dll";
        o.cameras = 2;
        return o;
    }();
};

TEST_F(DriverInstallerTest, TwoCamerasAreInstalledAndTheSecondIsNumbered)
{
    std::vector<std::string> report;
    {
        const int result = InstallCameras(options_, processMachine(), report);
        // The last report line is shown on failure. The empty check matters because back() on an
        // empty vector is undefined.
        ASSERT_EQ(result, 0) << (report.empty() ? "" : report.back());

        const std::string second = "USB\\VID_F1C7&PID_401A\\2";
        const std::string instanceKey = std::string(devices::EnumKey) + "\\" + second;
        // The instance's Driver value names the driver's key below the class key, so the test
        // follows the registry instead of assuming a number. If the value is missing, the path
        // ends in "(none)" and the checks below fail.
        const std::string driverKey = std::string(devices::ClassKey) + "\\" + Text(instanceKey, "Driver");
        const std::string interfaceKey = std::string(devices::DeviceClassesKey) + "\\" + CaptureClass + "\\" +
                                         devices::InterfaceKeyName(second, *devices::ParseGuid(CaptureClass)) +
                                         "\\Device Parameters";
        const std::string numbered = "Orvanta WebCam Halo #2";
        // The same numbered name must appear in four places: the capture interface, the device
        // instance, and two values of the driver's key.
        EXPECT_EQ(Text(interfaceKey, "FriendlyName"), numbered);
        EXPECT_EQ(Text(instanceKey, "DeviceDesc"), numbered);
        EXPECT_EQ(Text(driverKey, "FriendlyName"), numbered);
        EXPECT_EQ(Text(driverKey, "DriverDesc"), numbered);
        // The first camera keeps the plain name. Numbering begins with the second.
        EXPECT_EQ(Text(std::string(devices::EnumKey) + "\\USB\\VID_F1C7&PID_401A\\1", "DeviceDesc"),
                  "Orvanta WebCam Halo");
        // An empty value name reads the key's default value. The text is string 1200 of the
        // co-installer's resources.
        EXPECT_EQ(Text(driverKey + "\\Events\\LaunchApp", ""), "Start the camera program");
        // The driver's own settings key and still folder, from the package.
        EXPECT_TRUE(machine().Registry().KeyExists("Machine\\SOFTWARE\\Orvanta Tech\\Web Cameras\\RV2040B"));
        EXPECT_TRUE(std::filesystem::is_directory(folder_ / "WINDOWS" / "twain_32" / "Orvanta" / "RV2040B"));

        // One launch per camera, in order, with the number of cameras so far after /d:, hence 1
        // and then 2.
        EXPECT_EQ(WizardLaunches(),
                  (std::vector<std::vector<std::string>>{{"/s", "/first", "/d:1"}, {"/s", "/first", "/d:2"}}));
        EXPECT_TRUE(HalServiceOpens());

        // The camera application was registered through RVRegApp.
        EXPECT_EQ(Text("Machine\\Software\\Orvanta Labs\\Registered Applications\\Lumeo Center", "Id"),
                  "{FAA10A9D-3727-4327-9A82-C0C42A078EBD}");
    }
    EXPECT_EQ(report,
              (std::vector<std::string>{"USB\\VID_F1C7&PID_401A\\1 installed", "USB\\VID_F1C7&PID_401A\\2 installed"}));
}

TEST_F(DriverInstallerTest, TheNextBootPlugsTheInstalledCamerasAndStartsTheirDriverByItsServiceName)
{
    std::vector<std::string> report;
    ASSERT_EQ(InstallCameras(options_, processMachine(), report), 0);
    ASSERT_TRUE(Reboot().Devices().empty() == false);
    // Taken after the reboot, so the list is the one of the restarted machine and not that of the
    // installation.
    const std::vector<services::BootDevice> &cameras = processMachine().Devices();
    ASSERT_EQ(cameras.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        // Instances count from 1 while the vector counts from 0, so cameras[0] has to end in \1.
        EXPECT_EQ(cameras[n].instancePath, "USB\\VID_F1C7&PID_401A\\" + std::to_string(n + 1));
        EXPECT_EQ(cameras[n].status, STATUS_SUCCESS);
    }
    // A single start for two cameras: both devices share one driver service.
    EXPECT_EQ(win32::ServiceManager::Starts(), (std::vector<std::string>{"RvcamVd"}));
}

TEST_F(DriverInstallerTest, CamerasThatWaitForARestartGetTheRunOnceValueAndTheHalService)
{
    const std::string runOnce = "Machine\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    // InstallCameras combines this with the package's own restart flag, so the same package serves
    // this test too.
    options_.restart = true;
    std::vector<std::string> report;
    {
        const int result = InstallCameras(options_, processMachine(), report);
        ASSERT_EQ(result, 0) << (report.empty() ? "" : report.back());
        for (const services::BootDevice &camera : processMachine().Devices())
            EXPECT_EQ(camera.status, STATUS_NO_SUCH_DEVICE) << "no camera's driver starts before the restart";
        // Not only are the devices unstarted: the camera driver's service has no driver loaded at
        // all.
        EXPECT_EQ(win32::ServiceManager::DriverOf("RvcamVd"), nullptr);

        // Neither camera is present, yet the second counts the first by its
        // installed interface and is numbered.
        const std::string second = "USB\\VID_F1C7&PID_401A\\2";
        const std::string interfaceKey = std::string(devices::DeviceClassesKey) + "\\" + CaptureClass + "\\" +
                                         devices::InterfaceKeyName(second, *devices::ParseGuid(CaptureClass)) +
                                         "\\Device Parameters";
        EXPECT_EQ(Text(interfaceKey, "FriendlyName"), "Orvanta WebCam Halo #2");
        // Both cameras write the same value name, so one value remains, and /d:2 shows that it
        // carries the count after the second. The inner quotes belong to the stored command.
        EXPECT_EQ(Text(runOnce, "RV2040 Config Applet"), "\"C:\\WINDOWS\\SYSTEM32\\RvcamCf.exe\" /d:2");
        // The wizard is left to the RunOnce value, so it must not also have been launched during
        // the installation.
        EXPECT_TRUE(WizardLaunches().empty());
        // One start of the HAL service for each camera, and none of RvcamVd, which waits for the
        // restart.
        EXPECT_EQ(win32::ServiceManager::Starts(), (std::vector<std::string>{"RVCAM_CDI", "RVCAM_CDI"}));
        EXPECT_TRUE(HalServiceOpens());
    }
}

TEST_F(DriverInstallerTest, APackageInstalledWithoutCamerasLeavesItsServicesOnly)
{
    std::ifstream file(READER_PACKAGE_FILE);
    std::stringstream package;
    package << file.rdbuf();
    // Fresh options instead of the fixture's, so neither its plug-in nor its camera package plays
    // a part.
    Options options;
    options.hardwareId = "USB\\VID_2F1E&PID_0018";
    options.cameras = 0;
    options.packageText = package.str();
    std::vector<std::string> report;
    ASSERT_EQ(InstallCameras(options, processMachine(), report), 0) << (report.empty() ? "" : report.back());
    EXPECT_TRUE(processMachine().Devices().empty());
    EXPECT_EQ(Text("Machine\\System\\CurrentControlSet\\Services\\Quendel", "ImagePath"),
              "System32\\DRIVERS\\Quendel.sys");
    // Starts as a failure code so that it does not read as success before the call has run.
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    EXPECT_NE(processMachine().Driver("Quendel", status), nullptr) << "its driver starts by its name";
}

// A plain TEST, since parsing touches no machine and needs none of the fixture's settings.
TEST(DriverInstallerOptionsTest, TheCommandLineNamesTheDeviceAndThePlugIn)
{
    Options options;
    std::string reason;
    EXPECT_TRUE(ParseOptions(
        {"-setup", "USB\\VID_F1C7&PID_401A", "-plugin", "RvcamPn.dll", "-cameras", "2", "-restart"}, options, reason));
    EXPECT_EQ(options.cameras, 2);
    EXPECT_TRUE(options.restart);
    // No -package was given, so the default must survive parsing.
    EXPECT_EQ(options.package, "rv2040.pkg");
    // The same options object is parsed into again. Parsing does not reset it, so only the fields
    // named here change, and the plug-in and restart settings from the first call remain.
    EXPECT_TRUE(ParseOptions({"-setup", "USB\\VID_2F1E&PID_0018", "-package", "/p/reader.pkg", "-cameras", "0"},
                             options, reason))
        << "a package without a plug-in";
    EXPECT_EQ(options.package, "/p/reader.pkg");
    EXPECT_EQ(options.cameras, 0);
    // In order: no -setup, -plugin without a value, -package without a value, a count above 8, a
    // count below 0, a count with a trailing letter, and an unknown option.
    for (const std::vector<std::string> &bad :
         std::vector<std::vector<std::string>>{{"-plugin", "P"},
                                               {"-setup", "X", "-plugin"},
                                               {"-setup", "X", "-package"},
                                               {"-setup", "X", "-plugin", "P", "-cameras", "9"},
                                               {"-setup", "X", "-plugin", "P", "-cameras", "-1"},
                                               {"-setup", "X", "-plugin", "P", "-cameras", "2x"},
                                               {"-setup", "X", "-plugin", "P", "-other"}}) {
        // New for each case: a hardware id left from an earlier parse would make the case without
        // -setup pass.
        Options o;
        EXPECT_FALSE(ParseOptions(bad, o, reason)) << bad.back();
    }
}

} // namespace
} // namespace rvdrvins
