/*
 * Installs a scripted package on the emulated machine and checks the co-installer calls, what
 * those calls could read and what stayed in the registry. The fixture registers two fake modules
 * whose entry points are the functions Naming and Quiet; a test passes RunDeviceInstall either the
 * scripted start's hooks or a lambda with a chosen outcome. Naming copies what it reads in its
 * post-processing call into the global seen, which the tests then compare. When a test ends, the
 * fixture checks that no device set, registry key or module was left open.
 */
#include "platform/devices/simulated_install.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/devices/testing/scripted_start.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/registry/value.h"
#include "platform/services/service_manager.h"
#include "platform/streaming/ks.h"
#include "platform/win32/modules.h"
#include "platform/win32/registry.h"

namespace devices {
namespace {

using namespace win32;

constexpr const char *Instance = "USB\\VID_F1C7&PID_401A\\1";

constexpr const char *PackageText = R"([Version]
Class=Image
ClassGuid={6BDD1FC6-810F-11D0-BEC7-08002BE2092F}
[Device]
HardwareId=USB\VID_F1C7&PID_401A
Description=Orvanta WebCam Halo
Manufacturer=Orvanta Labs
Service=RvcamVd
Interface={65E8773D-8F56-11D0-A3B9-00A0C9223196}
CoInstaller=Naming.dll,Entry
CoInstaller=Quiet.dll,Entry
[Services]
RVCAM_CDI=System32\DRIVERS\RvcamCd.sys
[DriverKey]
RvProductName=Halo
[DriverSubkeys]
Events\LaunchApp
)";

// What the naming co-installer saw at its post-processing call.
struct Seen {
    // Starts at a value the tests never expect, so a post-processing call that did not happen
    // cannot pass for NO_ERROR.
    DWORD installResult = 0xFFFF;
    std::string productName;
    ULONG status = 0;
} seen;

std::string DriverValue(HDEVINFO set, SP_DEVINFO_DATA *device, const char *name)
{
    HKEY key = SetupDiOpenDevRegKey(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
    char text[64] = {};
    // One byte is held back from the zeroed buffer, so up to 63 bytes of data still end in a zero.
    DWORD size = sizeof text - 1;
    RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size);
    RegCloseKey(key);
    return text;
}

// Answers the first DIF_INSTALLDEVICE call with ERROR_DI_POSTPROCESSING_REQUIRED, which is how a
// co-installer asks to be called again after the default action. Only that second call fills seen
// and writes the friendly name; other functions, such as DIF_DESTROYPRIVATEDATA, leave both alone.
DWORD Naming(DI_FUNCTION function, HDEVINFO set, SP_DEVINFO_DATA *device, COINSTALLER_CONTEXT_DATA *context)
{
    if (function != DIF_INSTALLDEVICE)
        return NO_ERROR;
    if (!context->PostProcessing)
        return ERROR_DI_POSTPROCESSING_REQUIRED;
    seen.installResult = context->InstallResult;
    seen.productName = DriverValue(set, device, "RvProductName");
    ULONG problem = 0;
    CM_Get_DevNode_Status(&seen.status, &problem, device->DevInst, 0);
    const char name[] = "Orvanta WebCam Halo #2";
    // The size passed on counts the terminating zero: 22 characters and the zero make 23 bytes.
    SetupDiSetDeviceRegistryPropertyA(set, device, SPDRP_FRIENDLYNAME, reinterpret_cast<const BYTE *>(name),
                                      sizeof name);
    return NO_ERROR;
}

DWORD Quiet(DI_FUNCTION, HDEVINFO, SP_DEVINFO_DATA *, COINSTALLER_CONTEXT_DATA *) { return NO_ERROR; }
DWORD Refuse(DI_FUNCTION, HDEVINFO, SP_DEVINFO_DATA *, COINSTALLER_CONTEXT_DATA *) { return ERROR_ACCESS_DENIED; }

class SimulatedInstallTest : public kernel::testing::KernelTest {
protected:
    // seen outlives each test, so it is cleared here to keep one test from reading another's
    // values.
    SimulatedInstallTest() { seen = {}; }
    // This body runs before the members are destroyed, so the fake modules are still registered
    // here; an empty Loaded() therefore shows that the installation let go of the modules, not
    // that the fakes are gone.
    ~SimulatedInstallTest() override
    {
        EXPECT_EQ(DeviceSetLedger::OpenSets(), 0u);
        EXPECT_EQ(RegistryLedger::OpenKeys(), 0u);
        EXPECT_TRUE(Modules::Loaded().empty());
    }

    std::optional<registry::Value> InstanceValue(const char *name)
    {
        return machine().Registry().value(std::string(EnumKey) + "\\" + Instance, name);
    }

    DriverPackage package_ = *ParseDriverPackage(PackageText);
    FakeModule naming_{"Naming.dll", {{"Entry", Modules::EntryOf(Naming)}}};
    FakeModule quiet_{"Quiet.dll", {{"Entry", Modules::EntryOf(Quiet)}}};
    testing::ScriptedStart start_{{ks::CategoryCapture}};
};

TEST_F(SimulatedInstallTest, CoInstallersRunAroundTheDefaultActionAndTheStart)
{
    const InstallOutcome outcome = RunDeviceInstall(package_, Instance, start_.Hooks());
    EXPECT_EQ(outcome.error, NO_ERROR);
    // 2 is DIF_INSTALLDEVICE and 12 is DIF_DESTROYPRIVATEDATA. Quiet answers NO_ERROR at once, so
    // it has no post entry.
    EXPECT_EQ(outcome.calls, (std::vector<std::string>{"Naming.dll 2 pre", "Quiet.dll 2 pre", "Naming.dll 2 post",
                                                       "Naming.dll 12 pre", "Quiet.dll 12 pre"}));
    // The post-processing pass sees the driver key's values and the started device.
    EXPECT_EQ(seen.installResult, NO_ERROR);
    EXPECT_EQ(seen.productName, "Halo");
    EXPECT_EQ(seen.status, DN_STARTED | DN_DRIVER_LOADED);
    const auto friendly = InstanceValue("FriendlyName");
    ASSERT_TRUE(friendly);
    EXPECT_EQ(friendly->AsString(), u"Orvanta WebCam Halo #2");
    EXPECT_TRUE(machine().Registry().KeyExists(outcome.driverKey + "\\Events\\LaunchApp"));
    EXPECT_FALSE(InstanceValue("NeedsRestart"));

    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceA(manager, "RVCAM_CDI", SERVICE_QUERY_STATUS);
    EXPECT_NE(service, nullptr);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    start_.Unplug(Instance);
}

TEST_F(SimulatedInstallTest, ADeviceThatWaitsForARestartIsMarkedAndTheCoInstallersStillRun)
{
    // The host's start can leave the device waiting, or the package asks for
    // the restart and the device is not started at all.
    for (const bool packageAsks : {false, true}) {
        SCOPED_TRACE(packageAsks ? "package asks" : "start waits");
        seen = {};
        DriverPackage package = package_;
        package.restart = packageAsks;
        bool startCalled = false;
        const InstallOutcome outcome = RunDeviceInstall(package, Instance, {[&](const std::string &) {
                                                            startCalled = true;
                                                            // When the package asks, the hook would answer
                                                            // Started, so a marker found below cannot have come
                                                            // from it.
                                                            return packageAsks ? StartOutcome::Started
                                                                               : StartOutcome::NeedsRestart;
                                                        }});
        EXPECT_EQ(outcome.error, NO_ERROR);
        EXPECT_EQ(startCalled, !packageAsks);
        EXPECT_EQ(outcome.calls.size(), 5u);
        const auto marker = InstanceValue("NeedsRestart");
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->AsDword(), 1u);
        EXPECT_EQ(seen.status, DN_NEED_RESTART) << "what the co-installers read of the device";
        // Clears the instance between rounds, so the second cannot pass on the first one's
        // NeedsRestart.
        RemoveDevice(machine().Registry(), Instance);
    }
}

// The hook plugs nothing, so there is nothing to unplug. The error must show up twice: in the
// outcome and in the InstallResult that Naming is given after the default action.
TEST_F(SimulatedInstallTest, AFailingStartReachesThePostProcessingPass)
{
    const InstallOutcome outcome = RunDeviceInstall(package_, Instance,
                                                    {[](const std::string &) { return StartOutcome::Failed; }});
    EXPECT_EQ(outcome.error, ERROR_GEN_FAILURE);
    EXPECT_EQ(seen.installResult, ERROR_GEN_FAILURE);
}

// The extra co-installer stands behind Naming and Quiet. Refusing gives 3 calls, the pre calls of
// those two and its own, and then nothing more. A module or entry that cannot be found gives 0, so
// loading is settled before the first co-installer is called.
TEST_F(SimulatedInstallTest, ACoInstallerThatFailsOrDoesNotLoadEndsTheInstall)
{
    const struct {
        const char *coInstaller;
        DWORD error;
        size_t calls;
    } cases[] = {
        {"Refuse.dll,Entry", ERROR_ACCESS_DENIED, 3},
        {"Missing.dll,Entry", ERROR_MOD_NOT_FOUND, 0},
        {"Refuse.dll,NoSuchEntry", ERROR_PROC_NOT_FOUND, 0},
    };
    FakeModule refusing{"Refuse.dll", {{"Entry", Modules::EntryOf(Refuse)}}};
    for (const auto &c : cases) {
        DriverPackage package = package_;
        package.coInstallers.push_back({std::string(c.coInstaller).substr(0, std::string(c.coInstaller).find(',')),
                                        std::string(c.coInstaller).substr(std::string(c.coInstaller).find(',') + 1)});
        const InstallOutcome outcome = RunDeviceInstall(package, Instance, start_.Hooks());
        EXPECT_EQ(outcome.error, c.error) << c.coInstaller;
        EXPECT_EQ(outcome.calls.size(), c.calls) << c.coInstaller;
        // Naming writes this name only in its post-processing call, so its absence shows that the
        // installation ended before that pass.
        EXPECT_FALSE(InstanceValue("FriendlyName")) << c.coInstaller;
    }
}

TEST_F(SimulatedInstallTest, OnlyTheDescriptionAndFriendlyNameAreWritable)
{
    ASSERT_EQ(RunDeviceInstall(package_, Instance, start_.Hooks()).error, NO_ERROR);
    HDEVINFO set = SetupDiGetClassDevsA(&package_.classGuid, nullptr, nullptr, 0);
    SP_DEVINFO_DATA device{sizeof device, {}, 0, 0};
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &device));
    const char text[] = "Renamed";
    EXPECT_TRUE(SetupDiSetDeviceRegistryPropertyA(set, &device, SPDRP_DEVICEDESC, reinterpret_cast<const BYTE *>(text),
                                                  sizeof text));
    char read[32] = {};
    EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_DEVICEDESC, nullptr,
                                                  reinterpret_cast<LPBYTE>(read), sizeof read, nullptr));
    EXPECT_STREQ(read, "Renamed");
    EXPECT_FALSE(SetupDiSetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID, reinterpret_cast<const BYTE *>(text),
                                                   sizeof text));
    // Read before the set is destroyed, since a later call could replace the last error.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetupDiDestroyDeviceInfoList(set);
    start_.Unplug(Instance);
}

} // namespace
} // namespace devices
