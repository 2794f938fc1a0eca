// The co-installer on an emulated machine: cameras installed from the
// camera's driver package with the co-installer's passes around their
// start, the driver installer's messages and the rundll32 commands.

#include <gtest/gtest.h>

#include <cstring>

#include "camera/coinstaller/coinstaller.h"
#include "camera/common/trace.h"
#include "platform/devices/simulated_install.h"
#include "platform/devices/testing/scripted_start.h"
#include "platform/kernel/io_manager.h"
#include "platform/registry/value.h"
#include "platform/services/service_manager.h"
#include "platform/streaming/ks.h"
#include "platform/win32/launcher.h"
#include "platform/win32/modeless_dialogs.h"
#include "platform/win32/modules.h"
#include "platform/win32/registry.h"
#include "platform/win32/testing/disk.h"
#include "platform/win32/timing.h"
#include "platform/win32/version.h"

// coinstaller.h leaves the exports out, so they are declared here by hand. With C linkage a
// changed parameter list in exports.cpp would still link, so both places must be changed together.
extern "C" DWORD CoInstallerEntryPoint(win32::DI_FUNCTION, HDEVINFO, win32::SP_DEVINFO_DATA *,
                                       win32::COINSTALLER_CONTEXT_DATA *);
extern "C" int RunDLL32EP(HWND, HINSTANCE, LPSTR, int);
extern "C" int GetOsKind();

namespace rvcampn {
namespace {

using namespace win32;

// One package for both cameras, since they share its hardware id. Its CoInstaller line is what
// brings CoInstallerEntryPoint into each installation. FriendlyName has to stay the first entry of
// DriverKey, because the renaming test replaces driverValues[0]. The two Events subkeys are where
// the still-image labels are looked for.
constexpr const char *PackageText = R"([Version]
Class=Image
ClassGuid={6BDD1FC6-810F-11D0-BEC7-08002BE2092F}
[Device]
HardwareId=USB\VID_F1C7&PID_401A
Description=Orvanta WebCam Halo
Manufacturer=Orvanta Labs
Service=RvcamVd
Interface={65E8773D-8F56-11D0-A3B9-00A0C9223196}
CoInstaller=RvcamPn.dll,CoInstallerEntryPoint
[Services]
RVCAM_CDI=System32\DRIVERS\RvcamCd.sys
[DriverKey]
FriendlyName=Orvanta WebCam Halo
RvProductName=Orvanta WebCam Halo
RvHalServiceName=RVCAM_CDI
[DriverSubkeys]
Events\LaunchApp
Events\NewPicture
)";

// Equal to both Description and FriendlyName in PackageText. That equality is what lets the second
// camera be numbered; where the two differ, the friendly name is kept.
constexpr const char *Name = "Orvanta WebCam Halo";
// The hardware id followed by a last part that tells the two instances apart.
constexpr const char *CameraOne = "USB\\VID_F1C7&PID_401A\\1";
constexpr const char *CameraTwo = "USB\\VID_F1C7&PID_401A\\2";

// The ids are those of LaunchAppLabel and NewPictureLabel, and 106 below is WaitBoxDialog. A
// changed constant in the header needs the same change here.
const ResourceString labels[] = {{1200, "Start the camera program"}, {1201, "Take the new picture"}};
const ResourceDialog WaitBox = {106, "Installing", 180, 40, "MS Sans Serif", 8, nullptr, 0};
// The 2 and the 1 are the lengths of the label and dialog lists; a label added above has to raise
// the first.
const ResourceTable Resources = {RESOURCE_TABLE_VERSION, labels, 2, &WaitBox, 1};

// Kept outside the fixture because the fake entry is a plain function and cannot reach a fixture's
// members. The constructor resets the count but not the record.
AppRegistrationRecord registered;
int registrations = 0;

// The fake entry of RVRegApp.dll. Inside this unnamed namespace its name hides
// rvcampn::RegisterApplication, so EntryOf below takes this one. The non-zero answer is what
// command 513 passes on as success.
int RegisterApplication(AppRegistrationRecord *record)
{
    registered = *record;
    ++registrations;
    return 1;
}

class CoInstallerTest : public win32::testing::UserModeTest {
protected:
    // The order matters: the resource table is registered before Attach, which loads it, and the
    // trace sink is set before Attach too, because Attach may already log that the resource module
    // is missing. The fake modules are members and so exist before this body runs.
    explicit CoInstallerTest(bool withResources = true)
    {
        if (withResources)
            ResourceModules::RegisterTable(ResourceModule, &Resources);
        ServiceManager::AddDriverFolder(RVCAMCD_FOLDER);
        SetSleepMode(SleepMode::AdvanceClock);
        LaunchLedger::SetRecording(true);
        // The sink holds this fixture's address, so it must not outlive trace_; the destructor
        // takes it away.
        rvcam::common::SetTraceSink([this](std::string_view line) { trace_.emplace_back(line); });
        registrations = 0;
        Attach();
    }
    // Undoes the constructor's process-wide settings, so that the next test starts from the
    // defaults. The leak checks come last: Detach has to free the resource module before the
    // loaded count can be 0, and the checks cover every test that uses this fixture.
    ~CoInstallerTest() override
    {
        StopHalService();
        Detach();
        rvcam::common::SetTraceSink({});
        LaunchLedger::SetRecording(false);
        SetSleepMode(SleepMode::WaitForClock);
        SetOsVersion({});
        ResourceModules::RemoveTable(ResourceModule);
        EXPECT_EQ(ResourceModules::LoadedCount(), 0);
        EXPECT_EQ(DeviceSetLedger::OpenSets(), 0u);
        EXPECT_EQ(RegistryLedger::OpenKeys(), 0u);
        EXPECT_EQ(ServiceManager::OpenHandles(), 0u);
    }

    // A driver still loaded at the end would hold its pool.
    static void StopHalService()
    {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        // Tests that install nothing have no such service; the open then gives null and only the
        // manager's handle is closed. The result of the stop is not looked at, as the service may
        // exist without running.
        if (SC_HANDLE service = OpenServiceA(manager, HalService, SERVICE_ALL_ACCESS)) {
            SERVICE_STATUS status{};
            ControlService(service, SERVICE_CONTROL_STOP, &status);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
    }

    // Runs a whole installation from the package with the scripted start. The outcome carries the
    // error and the driver key under which the tests look for the names.
    devices::InstallOutcome Install(const char *instance)
    {
        return devices::RunDeviceInstall(package_, instance, start_.Hooks());
    }

    // Gives "(none)" both for a value that is not there and for one that is not text, so a test
    // cannot tell these two apart by it. An empty value name reads the key's default value, which
    // is where the event labels are.
    std::string Text(const std::string &storePath, const char *value = "")
    {
        const auto v = machine().Registry().value(storePath, value);
        const auto t = v ? v->AsString() : std::nullopt;
        return t ? registry::ToUtf8(*t) : "(none)";
    }

    std::string InstanceKey(const char *instance) { return std::string(devices::EnumKey) + "\\" + instance; }
    // The key of the camera's capture interface, whose FriendlyName is the name a numbered camera
    // shows there.
    std::string InterfaceKey(const char *instance)
    {
        return std::string(devices::DeviceClassesKey) + "\\" + devices::GuidText(ks::CategoryCapture) + "\\" +
               devices::InterfaceKeyName(instance, ks::CategoryCapture) + "\\Device Parameters";
    }

    // The argument lists of one program, in the order of the ledger. Only launches by the full
    // host path match; a start under a bare file name would not be seen here.
    std::vector<std::vector<std::string>> Launched(const char *program)
    {
        std::vector<std::vector<std::string>> out;
        for (const auto &launch : LaunchLedger::Launches()) {
            if (launch.program == HostProgramPath(program))
                out.push_back(launch.arguments);
        }
        return out;
    }

    // Opens the driver's device by its name as a user process would, which shows more than a
    // recorded service start: the driver must really have made its device. The handle is closed
    // again at once.
    bool HalServiceOpens()
    {
        PEPROCESS process = machine().CreateProcess("rvcamvf");
        const auto opened = machine().Io().Open(process, u"\\\\.\\RVCAM_CDI");
        if (opened.status == STATUS_SUCCESS)
            machine().Io().Close(process, opened.handle);
        return opened.status == STATUS_SUCCESS;
    }

    // Each test has its own copy, so one that changes the values does not disturb the next.
    devices::DriverPackage package_ = *devices::ParseDriverPackage(PackageText);
    // Makes the DLL name in the package lead to the function linked into this test.
    FakeModule coInstaller_{"RvcamPn.dll", {{"CoInstallerEntryPoint", Modules::EntryOf(CoInstallerEntryPoint)}}};
    FakeModule regApp_{"RVRegApp.dll", {{"RVRegAppEntryPointEx", Modules::EntryOf(RegisterApplication)}}};
    devices::testing::ScriptedStart start_{{ks::CategoryCapture}};
    std::vector<std::string> trace_;
};

// The first camera makes the count 1 and keeps its plain name; the second makes it 2 and gets "
// #2". The wizard is started at the end of each installation with the count as it was then, hence
// /d:1 and /d:2.
TEST_F(CoInstallerTest, TheSecondCameraGetsItsNumberInFourPlacesAndTheWizardStartsForEach)
{
    const auto first = Install(CameraOne);
    ASSERT_EQ(first.error, NO_ERROR);
    // The first camera keeps its names and is marked.
    EXPECT_EQ(Text(InstanceKey(CameraOne), "DeviceDesc"), Name);
    EXPECT_EQ(Text(first.driverKey, "FriendlyName"), Name);
    // The mark is what keeps an already treated camera from being named again when the next one is
    // installed.
    EXPECT_EQ(machine().Registry().value(first.driverKey, "DescPatched")->AsDword(), 1u);
    // Without a number there is nothing to write at the interface, so the value stays absent.
    EXPECT_EQ(Text(InterfaceKey(CameraOne), "FriendlyName"), "(none)");
    EXPECT_TRUE(HalServiceOpens());

    const auto second = Install(CameraTwo);
    ASSERT_EQ(second.error, NO_ERROR);
    const std::string numbered = std::string(Name) + " #2";
    EXPECT_EQ(Text(InterfaceKey(CameraTwo), "FriendlyName"), numbered);
    EXPECT_EQ(Text(InstanceKey(CameraTwo), "DeviceDesc"), numbered);
    EXPECT_EQ(Text(second.driverKey, "FriendlyName"), numbered);
    EXPECT_EQ(Text(second.driverKey, "DriverDesc"), numbered);
    EXPECT_EQ(machine().Registry().value(second.driverKey, "DescPatched")->AsDword(), 1u);
    // The marked first camera kept its names.
    EXPECT_EQ(Text(InstanceKey(CameraOne), "DeviceDesc"), Name);

    EXPECT_EQ(Launched(WizardProgram),
              (std::vector<std::vector<std::string>>{{"/s", "/first", "/d:1"}, {"/s", "/first", "/d:2"}}));
    EXPECT_EQ(Text(second.driverKey + "\\Events\\LaunchApp"), "Start the camera program");
    EXPECT_EQ(Text(second.driverKey + "\\Events\\NewPicture"), "Take the new picture");
    EXPECT_EQ(registrations, 2);
    EXPECT_TRUE(HalServiceOpens());
    // One start for each installation, the second made although the driver's device could already
    // be opened after the first.
    EXPECT_EQ(ServiceManager::Starts(), (std::vector<std::string>{"RVCAM_CDI", "RVCAM_CDI"}));
    start_.Unplug(CameraOne);
    start_.Unplug(CameraTwo);
}

TEST_F(CoInstallerTest, AnUnpluggedCameraStillCountsForTheNextOnesNumber)
{
    ASSERT_EQ(Install(CameraOne).error, NO_ERROR);
    start_.Unplug(CameraOne);
    ASSERT_EQ(Install(CameraTwo).error, NO_ERROR);
    // The number comes from the cameras recorded in the registry, not from those plugged in: the
    // first record is still there, so the count is 2.
    EXPECT_EQ(Text(InterfaceKey(CameraTwo), "FriendlyName"), std::string(Name) + " #2");
    // The status read is the first camera's: unplugged, it has none, so the
    // second installation starts no wizard.
    EXPECT_EQ(Launched(WizardProgram), (std::vector<std::vector<std::string>>{{"/s", "/first", "/d:1"}}));
    start_.Unplug(CameraTwo);
}

TEST_F(CoInstallerTest, ARenamedCameraKeepsItsNameWhereverItIsWritten)
{
    devices::DriverPackage renamed = package_;
    // Entry 0 is FriendlyName. Description stays as it was, so setup writes a device description
    // that differs from the friendly name, as after a renaming by hand.
    renamed.driverValues[0].text = "Front desk camera";
    start_.Start(CameraOne);
    package_.driverValues.clear();
    ASSERT_EQ(devices::RunDeviceInstall(renamed, CameraTwo, start_.Hooks()).error, NO_ERROR);
    // One camera's description equals its friendly name only when setup left
    // them so; this one was named by hand and keeps that name, unnumbered.
    EXPECT_EQ(Text(InterfaceKey(CameraTwo), "FriendlyName"), "Front desk camera");
    // Setup had written the package's Description here; the naming step replaced it with the
    // friendly name.
    EXPECT_EQ(Text(InstanceKey(CameraTwo), "DeviceDesc"), "Front desk camera");
    start_.Unplug(CameraOne);
    start_.Unplug(CameraTwo);
}

// RunOnceOrStart is called directly with status 1, the camera that waits for a restart. No package
// is installed, so the test creates the HAL service itself.
TEST_F(CoInstallerTest, TheRunOnceStepWritesTheWizardByItsFullPathAndStartsTheHalService)
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    CloseServiceHandle(CreateServiceA(manager, HalService, HalService, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                      SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "System32\\DRIVERS\\RvcamCd.sys",
                                      nullptr, nullptr, nullptr, nullptr, nullptr));
    CloseServiceHandle(manager);
    RunOnceOrStart(1, 2);
    // The HAL service is started at once even though the wizard is put off until the restart.
    EXPECT_TRUE(HalServiceOpens());
    // The key is opened, never made: without it nothing is written.
    EXPECT_FALSE(machine().Registry().KeyExists("Machine\\" + std::string(RunOnceKey)));
    EXPECT_EQ(ServiceManager::Starts().size(), 1u);

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, RunOnceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    RunOnceOrStart(1, 2);
    // This is the path on the machine's disk, quoted, not the host path that Launched compares
    // with. The value carries only the count, without the /s and /first of a direct start.
    EXPECT_EQ(Text("Machine\\" + std::string(RunOnceKey), RunOnceName), "\"C:\\WINDOWS\\SYSTEM32\\RvcamCf.exe\" /d:2");
    // With status 1 the wizard is only written down, not started.
    EXPECT_TRUE(Launched(WizardProgram).empty());

    // A camera whose status cannot be read gets nothing.
    RunOnceOrStart(-1, 2);
    // Still the two starts of the calls with status 1; the call with -1 added none.
    EXPECT_EQ(ServiceManager::Starts().size(), 2u);
    EXPECT_EQ(QueryCameraStatus(), -1);
}

TEST_F(CoInstallerTest, TheDestroyStepRunsOnceAfterAnInstallationWasSeen)
{
    start_.Start(CameraOne);
    // The camera was started beforehand, so this hook has only to report success. The installation
    // includes the end of its device set, which starts the wizard once.
    devices::RunDeviceInstall(package_, CameraOne,
                              {[](const std::string &) { return devices::StartOutcome::Started; }});
    EXPECT_EQ(Launched(WizardProgram).size(), 1u);
    COINSTALLER_CONTEXT_DATA context{FALSE, 0, nullptr};
    // A second end of a device set finds the flag already cleared by TakeInstallationSeen, so the
    // count of wizard starts stays at 1.
    EXPECT_EQ(CoInstallerEntryPoint(DIF_DESTROYPRIVATEDATA, nullptr, nullptr, &context), NO_ERROR);
    EXPECT_EQ(Launched(WizardProgram).size(), 1u);
    EXPECT_EQ(CoInstallerEntryPoint(DIF_SELECTDEVICE, nullptr, nullptr, &context), NO_ERROR);
    start_.Unplug(CameraOne);
}

TEST_F(CoInstallerTest, TheRegistrationRecordCarriesTheApplicationOverTheDefault)
{
    const AppRegistrationRecord record = MakeRegistrationRecord(ApplicationId);
    EXPECT_STREQ(record.fields[0], "Lumeo Center");
    EXPECT_STREQ(record.fields[1], "Lumeo Center");
    EXPECT_STREQ(record.fields[2], "RVLumeo.exe");
    EXPECT_STREQ(record.fields[3], ApplicationId);
    // An id in braces has 38 characters, so the application fills places 0 to 37 and its
    // terminator falls on 38. The rest of the longer default text stays behind it: 37 characters
    // from place 39, ending at 76. Clearing the field before the copy would break this.
    EXPECT_EQ(std::string(record.fields[3] + 39, 37), "C2E3DB90-1E5C-4CEF-B6C5-C0B25121A8D9}");
    EXPECT_EQ(record.fields[3][76], '\0');
    EXPECT_EQ(record.fields[4][0], '\0');

    char command[] = "513";
    EXPECT_NE(RunDLL32EP(nullptr, nullptr, command, 1), 0);
    // Compares all five fields of 260 bytes, so the default's remains and the zero filling must
    // match too, not just the visible texts.
    EXPECT_EQ(std::memcmp(&registered, &record, sizeof record), 0);
    Modules::RemoveFake("RVRegApp.dll");
    EXPECT_EQ(RunDLL32EP(nullptr, nullptr, command, 1), 0);
    // Puts back the entry that regApp_ registered, so that the fixture ends with the module it
    // began with.
    Modules::RegisterFake("RVRegApp.dll", {{"RVRegAppEntryPointEx", Modules::EntryOf(RegisterApplication)}});
}

TEST_F(CoInstallerTest, RundllCommandsAreTheLeadingNumber)
{
    // Commands other than 513 and 515 answer the number less 515: 514 gives -1, 600 gives 85, and
    // an empty line counts as 0 and gives -515. The installerStarts are running totals over the
    // cases, not starts per case.
    const struct {
        const char *line;
        int result;
        size_t installerStarts;
    } cases[] = {
        {"514", -1, 0}, {"515,any text at all", 0, 1},           {"515", 0, 2}, {"600 515", 85, 2},
        {"", -515, 2},  {"99999999999999", 0x7FFFFFFF - 515, 2},
    };
    for (const auto &c : cases) {
        // The export takes a writable text, so the literal is copied first.
        std::string line = c.line;
        EXPECT_EQ(RunDLL32EP(nullptr, nullptr, line.data(), 1), c.result) << c.line;
        EXPECT_EQ(Launched(DriverInstaller).size(), c.installerStarts) << c.line;
    }
    EXPECT_EQ(Launched(DriverInstaller)[0],
              (std::vector<std::string>{"-setup", "USB\\VID_F1C7&PID_401A", "-plugin", "RvcamPn.dll"}));
    EXPECT_EQ(RunDLL32EP(nullptr, nullptr, nullptr, 1), -515);
}

// By what they do, 0x108 comes before an installation and opens the box, 0x109 comes after it and
// closes it, and 0x10A reports progress. A repeated 0x108 must not open a second box, and progress
// closes the box only with the value 0x2000; another value or a null pointer leaves it open.
TEST_F(CoInstallerTest, DriverInstallerMessagesOpenAndCloseOneWaitBox)
{
    HWND parent = reinterpret_cast<HWND>(0x50);
    DWORD other = 0x1000, done = 0x2000;
    EXPECT_EQ(rvDriverInsEntryPoint(parent, 0x101, nullptr), 0x102u);
    EXPECT_EQ(rvDriverInsEntryPoint(parent, 0x107, nullptr), 0x8000u);
    EXPECT_EQ(rvDriverInsEntryPoint(parent, 0x108, nullptr), 0u);
    EXPECT_EQ(rvDriverInsEntryPoint(parent, 0x108, nullptr), 0u);
    EXPECT_EQ(ModelessDialogs::Open(), (std::vector<int>{106}));
    EXPECT_EQ(rvDriverInsEntryPoint(parent, 0x10A, &other), 0u);
    EXPECT_EQ(rvDriverInsEntryPoint(parent, 0x10A, nullptr), 0u);
    EXPECT_EQ(ModelessDialogs::Open().size(), 1u);
    EXPECT_EQ(rvDriverInsEntryPoint(parent, 0x10A, &done), 0u);
    EXPECT_TRUE(ModelessDialogs::Open().empty());
    // Opened anew, to show that a closed box can come back and that 0x109 closes it as well.
    EXPECT_EQ(rvDriverInsEntryPoint(parent, 0x108, nullptr), 0u);
    EXPECT_EQ(rvDriverInsEntryPoint(parent, 0x109, nullptr), 0u);
    EXPECT_TRUE(ModelessDialogs::Open().empty());
}

TEST_F(CoInstallerTest, MessageSixStartsTheWizardAfterNaming)
{
    start_.Start(CameraOne);
    // Writes the device's records without any co-installer pass, so the naming and the count seen
    // below come from message 0x106 alone.
    devices::InstallDevice(machine().Registry(), {CameraOne,
                                                  package_.classGuid,
                                                  "Image",
                                                  package_.hardwareIds,
                                                  Name,
                                                  "Orvanta Labs",
                                                  "RvcamVd",
                                                  {ks::CategoryCapture}});
    EXPECT_EQ(rvDriverInsEntryPoint(nullptr, 0x106, nullptr), 0u);
    // This message starts the wizard within its own call, whereas the class installer's way leaves
    // that to the end of the device set.
    EXPECT_EQ(Launched(WizardProgram), (std::vector<std::vector<std::string>>{{"/s", "/first", "/d:1"}}));
    EXPECT_EQ(LastCameraCount(), 1);
    start_.Unplug(CameraOne);
}

// Kinds 2 and 16 stop and start monitoring by launching Stimon, kinds 4, 8 and 32 by the service,
// and kinds 1 and 0 do neither.
TEST_F(CoInstallerTest, TheOsKindDecidesHowStillImageMonitoringStopsAndStarts)
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    CloseServiceHandle(CreateServiceA(manager, StillService, StillService, SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                      "svchost.exe", nullptr, nullptr, nullptr, nullptr, nullptr));
    CloseServiceHandle(manager);
    const struct {
        OsVersion version;
        int kind;
        std::vector<std::vector<std::string>> monitor; // Stimon's arguments, stop then start
        size_t serviceStarts;
    } cases[] = {
        {OsVersion::Windows9x(4, 0, 950), 1, {}, 0},
        {OsVersion::Windows9x(4, 10, 1998), 2, {{"-q"}, {}}, 0},
        {OsVersion::Windows9x(4, 90, 3000), 16, {{"-q"}, {}}, 0},
        {OsVersion::Nt(4, 0, 1381), 4, {}, 1},
        {OsVersion::Nt(5, 0, 2195), 8, {}, 1},
        {OsVersion::Nt(5, 1, 2600), 32, {}, 1},
        {OsVersion::Nt(6, 0, 6000), 0, {}, 0},
    };
    for (const auto &c : cases) {
        // The kind is kept once it is worked out, so without this every case after the first would
        // see the first one's kind.
        Detach();
        Attach();
        SetOsVersion(c.version);
        // Off and on again empties the ledger, so that Launched sees this case alone. The list of
        // service starts goes on growing, which is why a difference is taken for it.
        LaunchLedger::SetRecording(false);
        LaunchLedger::SetRecording(true);
        const size_t startsBefore = ServiceManager::Starts().size();
        EXPECT_EQ(GetOsKind(), c.kind) << c.kind;
        StopStillImageMonitoring();
        StartStillImageMonitoring();
        EXPECT_EQ(Launched(StillMonitor), c.monitor) << c.kind;
        EXPECT_EQ(ServiceManager::Starts().size() - startsBefore, c.serviceStarts) << c.kind;
    }
}

// The same fixture without the resource table, so that Attach finds no module to load.
class CoInstallerWithoutResourcesTest : public CoInstallerTest {
protected:
    CoInstallerWithoutResourcesTest() : CoInstallerTest(false) {}
};

TEST_F(CoInstallerWithoutResourcesTest, NoWaitBoxAndNoLabelsButTheRestRuns)
{
    EXPECT_FALSE(ResourcesLoaded());
    EXPECT_EQ(rvDriverInsEntryPoint(nullptr, 0x108, nullptr), 0u);
    EXPECT_TRUE(ModelessDialogs::Open().empty());
    const auto outcome = Install(CameraOne);
    EXPECT_EQ(outcome.error, NO_ERROR);
    // With no text to write, the label is left out rather than written empty.
    EXPECT_EQ(Text(outcome.driverKey + "\\Events\\LaunchApp"), "(none)");
    EXPECT_EQ(Launched(WizardProgram).size(), 1u);
    EXPECT_FALSE(trace_.empty());
    // The missing module is the first thing logged, by Attach in the constructor. An rfind from
    // position 0 that gives 0 means that the line begins with this text.
    EXPECT_EQ(trace_.front().rfind("RvcamPn: RvcamPn.crl is missing", 0), 0u) << trace_.front();
    start_.Unplug(CameraOne);
}

} // namespace
} // namespace rvcampn
