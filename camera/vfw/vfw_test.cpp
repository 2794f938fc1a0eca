// RvcamVf as the Video for Windows layer meets it: DriverProc forwarding to
// a fake mapper registered by name, cameras installed and plugged in as
// setup and the bus leave them, the device path written through the real
// RvcamCd (or a recording stand-in for the bytes of each request), and the
// loads it refuses.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <dlfcn.h>

#include "camera/contracts/hal_request.h"
#include "camera/vfw/device_path.h"
#include "camera/vfw/driver_protocol.h"
#include "camera/vfw/service_name.h"
#include "platform/devices/device_sets.h"
#include "platform/devices/installation.h"
#include "platform/kernel/interfaces.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"
#include "platform/kernel/user_memory.h"
#include "platform/kernel/wdm.h"
#include "platform/registry/views.h"
#include "platform/streaming/ks.h"
#include "platform/win32/modules.h"

// Drives DriverProc by direct call and watches it from both sides: the fake mapper notes what is
// forwarded and what the registry held at that moment, while the HAL service, real or recording,
// receives the registry write. Tests on the fixture install cameras, send DRV_LOAD, then compare
// the answer, the mapper's calls and the DevicePath value. The mapper's calls and answer and the
// recorder's state are globals, because plain callbacks cannot carry a fixture. The fixture's
// teardown sends DRV_FREE, so a loaded mapper does not pass into the next test.
extern "C" LRESULT DriverProc(DWORD_PTR driverId, HDRVR driver, UINT message, LPARAM parameter1, LPARAM parameter2);

namespace {

using namespace vfw;

// The user-mode spelling of the key. The request test spells the same key as a \Registry\Machine
// path, so the two strings must change together.
constexpr const char *MapperUserKey =
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm";

// Adds the closing zero byte a stored string value carries; cases that need a value without one
// spell out their bytes instead.
std::vector<uint8_t> Bytes(std::string_view text)
{
    std::vector<uint8_t> b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

// The mapper: records each message with what the mapper key held then.
struct MapperCall {
    DWORD_PTR driverId;
    HDRVR driver;
    UINT message;
    LPARAM parameter1;
    LPARAM parameter2;
    // Read while the mapper is being called, so a test can tell a path written before the call
    // from one written after it.
    std::optional<std::u16string> devicePath;
};
// Outlives each fixture, so the fixture's constructor empties it.
std::vector<MapperCall> mapperCalls;
LRESULT mapperAnswer = 0;

// None when the value is missing and also when it does not read as a string. It goes through the
// user view, as MapperUserKey is a user-mode path.
std::optional<std::u16string> DevicePath()
{
    const auto v = registry::UserView(kernel::Machine::Current().Registry()).value(MapperUserKey, "DevicePath");
    return v ? v->AsString() : std::nullopt;
}

LRESULT FakeMapperProc(DWORD_PTR driverId, HDRVR driver, UINT message, LPARAM parameter1, LPARAM parameter2)
{
    mapperCalls.push_back({driverId, driver, message, parameter1, parameter2, DevicePath()});
    return mapperAnswer;
}

// The setup class a camera must have to be picked; MediaClass serves the case that is refused for
// its class.
constexpr GUID ImageClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};
constexpr GUID MediaClass = {0x4D36E96C, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// A camera as setup installs it and the bus and its driver bring it up.
struct Camera {
    // The defaults describe a camera that DRV_LOAD accepts, so a case changes only what it is
    // about. The instance and hardware ids stay first because one test initialises a Camera by
    // position with just these two.
    std::string instance = "USB\\VID_F1C7&PID_401A\\5&1";
    std::vector<std::string> hardwareIds = {"USB\\VID_F1C7&PID_401A&REV_0100", "USB\\VID_F1C7&PID_401A"};
    GUID setupClass = ImageClass;
    // None leaves the value out of the driver key altogether.
    std::optional<std::string> serviceName = "RVCAM_CDI";
    // When false, the camera exists only as registry entries from setup, with no device on the
    // bus.
    bool plugged = true;
    bool driverLoaded = true;
    bool captureInterface = true;
};

// A machine with the HAL service running, the mapper key present but without a DevicePath, and the
// fake mapper registered. Install adds cameras, and the destructor checks that nothing stays open
// before it takes the devices down.
class VfwDriver : public kernel::testing::KernelTest {
public:
    VfwDriver()
    {
        mapperCalls.clear();
        // Not zero, so that a forwarded load can be told from a refused one, which answers 0.
        mapperAnswer = 1;
        registry::UserView(machine().Registry()).CreateKey(MapperUserKey);
        NTSTATUS status;
        halService_ = machine().LoadDriver("RVCAM_CDI", RVCAMCD_LIBRARY, status);
        EXPECT_EQ(status, STATUS_SUCCESS);
    }
    ~VfwDriver() override
    {
        // The driver keeps its loaded state between calls, so this frees the mapper whatever the
        // test left. After a refused load or an earlier free it is harmless: the default procedure
        // answers. It must come before the leak checks, which count the mapper as loaded until
        // then.
        DriverProc(1, Driver(), DRV_FREE, 0, 0);
        EXPECT_TRUE(win32::Modules::Loaded().empty());
        EXPECT_EQ(machine().Io().OpenHandles(), 0u);
        EXPECT_EQ(win32::DeviceSetLedger::OpenSets(), 0u);
        EXPECT_EQ(win32::RegistryLedger::OpenKeys(), 0u);
        // Function devices were added on top of the physical ones, so they go first.
        for (PDEVICE_OBJECT d : functions_)
            function_.RemoveDevice(d);
        for (PDEVICE_OBJECT d : physicals_) {
            // The interfaces are registered on the physical device and have to be forgotten while
            // it still exists.
            machine().Interfaces().Forget(d);
            bus_.RemoveDevice(d);
        }
        // Null when a test has already unloaded the service itself.
        if (halService_ != nullptr)
            machine().UnloadDriver(halService_);
    }

    // The camera's capture interface path, or none.
    std::optional<std::string> Install(const Camera &c)
    {
        // Returns the path of the camera's driver key, which is where the service name is stored
        // below.
        const std::string driverKey = devices::InstallDevice(machine().Registry(), {c.instance,
                                                                                    c.setupClass,
                                                                                    "Image",
                                                                                    c.hardwareIds,
                                                                                    "Orvanta WebCam Halo",
                                                                                    "Orvanta",
                                                                                    "RvcamVd",
                                                                                    {ks::CategoryCapture}});
        if (c.serviceName)
            machine().Registry().SetValue(driverKey, "RvHalServiceName",
                                          registry::Value::String(registry::ToUtf16(*c.serviceName)));
        // The registry entries are already written here, so an unplugged camera still looks
        // installed.
        if (!c.plugged)
            return std::nullopt;
        PDEVICE_OBJECT physical = bus_.AddPhysicalDevice(kernel::testing::ScriptedDriver::Succeed, c.instance);
        physicals_.push_back(physical);
        if (c.driverLoaded)
            functions_.push_back(function_.AddDevice(kernel::testing::ScriptedDriver::Succeed, physical));
        if (!c.captureInterface)
            return std::nullopt;
        // The interface belongs to the physical device, so it can exist even when no function
        // device was added.
        const std::string link = machine().Interfaces().RegisterInterface(physical, c.instance, ks::CategoryCapture,
                                                                          u"global");
        EXPECT_EQ(machine().Interfaces().SetState(link, true), STATUS_SUCCESS);
        // Exchanges the link's four-character prefix for \\?\, the form in which user mode names
        // an interface and in which DevicePath is expected.
        return "\\\\?\\" + link.substr(4);
    }

    // An arbitrary value other than null; the tests only check that it is passed through.
    static HDRVR Driver() { return reinterpret_cast<HDRVR>(0x51); }
    // Asks with the name in lower case, although the fake is registered with a capital V.
    static bool MapperLoaded() { return win32::Modules::Loaded().count("vfwwdm32.dll") == 1; }

    // Being a member, it is registered before the constructor's body runs and destroyed after the
    // destructor's body, so the closing DRV_FREE still finds the mapper.
    win32::FakeModule mapper_{"Vfwwdm32.dll", {{"DriverProc", win32::Modules::EntryOf(&FakeMapperProc)}}};
    PDRIVER_OBJECT halService_ = nullptr;
    kernel::testing::ScriptedDriver bus_{"usbbus"};
    kernel::testing::ScriptedDriver function_{"RvcamVd"};
    std::vector<PDEVICE_OBJECT> physicals_, functions_;
};

TEST_F(VfwDriver, LoadWritesTheInterfacePathBeforeTheMapperSeesIt)
{
    const auto path = Install({});
    // Differs from the usual 1 to prove that the load returns the mapper's own answer.
    mapperAnswer = 0x77;
    EXPECT_EQ(DriverProc(3, Driver(), DRV_LOAD, 10, 20), 0x77);
    ASSERT_EQ(mapperCalls.size(), 1u);
    EXPECT_EQ(mapperCalls[0].message, DRV_LOAD);
    // The path as the mapper saw it during DRV_LOAD, not as it stands after the call.
    EXPECT_EQ(mapperCalls[0].devicePath, registry::ToUtf16(*path));
    const auto value = registry::UserView(machine().Registry()).value(MapperUserKey, "DevicePath");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, REG_SZ);
    EXPECT_TRUE(MapperLoaded());
}

TEST_F(VfwDriver, ASecondLoadForwardsWithoutWritingAndAFreeRearms)
{
    const auto path = Install({});
    ASSERT_EQ(DriverProc(1, Driver(), DRV_LOAD, 0, 0), 1);
    // With the value gone, a second write would show; its absence after the next load proves that
    // only the first load writes.
    registry::UserView(machine().Registry()).DeleteValue(MapperUserKey, "DevicePath");
    EXPECT_EQ(DriverProc(1, Driver(), DRV_LOAD, 0, 0), 1);
    ASSERT_EQ(mapperCalls.size(), 2u);
    EXPECT_FALSE(DevicePath());

    mapperAnswer = 0;
    EXPECT_EQ(DriverProc(1, Driver(), DRV_FREE, 0, 0), 1) << "a free answers 1 whatever the mapper says";
    EXPECT_EQ(mapperCalls.back().message, DRV_FREE);
    EXPECT_FALSE(MapperLoaded());
    mapperAnswer = 1;
    // The free reset the driver's state, so this load writes the path again.
    EXPECT_EQ(DriverProc(1, Driver(), DRV_LOAD, 0, 0), 1);
    EXPECT_EQ(DevicePath(), registry::ToUtf16(*path));
}

TEST_F(VfwDriver, OtherMessagesGoToTheMapperOrToTheDefaultProcedure)
{
    Install({});
    // Unloaded: the default procedure answers and nothing is loaded.
    const std::pair<UINT, LRESULT> unloaded[] = {
        {DRV_ENABLE, 1}, {DRV_OPEN, 0}, {DRV_QUERYCONFIGURE, 0}, {DRV_FREE, 1}, {0x4000, 0}};
    // With no mapper loaded these are the default procedure's fixed answers, and parameters 5 and
    // 6 have no effect on them.
    for (const auto &[message, answer] : unloaded)
        EXPECT_EQ(DriverProc(1, Driver(), message, 5, 6), answer) << message;
    EXPECT_TRUE(mapperCalls.empty());
    EXPECT_FALSE(MapperLoaded());

    ASSERT_EQ(DriverProc(1, Driver(), DRV_LOAD, 0, 0), 1);
    mapperAnswer = 0x1234;
    // The id differs from the one used for the load and one parameter is negative, so a swapped,
    // cached or truncated argument would show.
    EXPECT_EQ(DriverProc(9, Driver(), DRV_OPEN, -5, 0x7FFF0000), 0x1234);
    const MapperCall &call = mapperCalls.back();
    EXPECT_EQ(call.driverId, 9u);
    EXPECT_EQ(call.driver, Driver());
    EXPECT_EQ(call.message, DRV_OPEN);
    EXPECT_EQ(call.parameter1, -5);
    EXPECT_EQ(call.parameter2, 0x7FFF0000);
}

struct RefusedLoad {
    const char *what;
    Camera camera;
    // Runs after the camera is installed and just before the load; an empty function means the
    // camera alone causes the refusal.
    std::function<void(VfwDriver &)> arrange;
};

class VfwRefusedLoad : public VfwDriver, public ::testing::WithParamInterface<RefusedLoad> {};

// Starts from the accepted defaults and applies one change, so a table row names only what
// differs.
Camera With(std::function<void(Camera &)> change)
{
    Camera c;
    change(c);
    return c;
}

// Each row spoils one thing a load needs and leaves the rest in order, so the refusal can only
// come from that one.
const RefusedLoad RefusedLoads[] = {
    {"mapper missing", {}, [](VfwDriver &) { win32::Modules::RemoveFake("Vfwwdm32.dll"); }},
    {"mapper without DriverProc", {}, [](VfwDriver &) { win32::Modules::RegisterFake("Vfwwdm32.dll", {}); }},
    {"camera unplugged", With([](Camera &c) { c.plugged = false; }), {}},
    {"camera's driver not loaded", With([](Camera &c) { c.driverLoaded = false; }), {}},
    {"no capture interface", With([](Camera &c) { c.captureInterface = false; }), {}},
    {"another camera", With([](Camera &c) { c.hardwareIds = {"USB\\VID_F1C7&PID_401B"}; }), {}},
    {"not an imaging device", With([](Camera &c) { c.setupClass = MediaClass; }), {}},
    {"no service name", With([](Camera &c) { c.serviceName.reset(); }), {}},
    {"service name a path", With([](Camera &c) { c.serviceName = "..\\RVCAM_CDI"; }), {}},
    {"no such service", With([](Camera &c) { c.serviceName = "RVCAM_NONE"; }), {}},
    {"mapper key missing",
     {},
     [](VfwDriver &) {
         // The machine's registry takes store paths, so the user-mode path is translated first.
         kernel::Machine::Current().Registry().DeleteKey(*registry::UserView::StorePath(MapperUserKey));
     }},
    {"service not running",
     {},
     [](VfwDriver &t) {
         kernel::Machine::Current().UnloadDriver(t.halService_);
         // Keeps the fixture's destructor from unloading the service a second time.
         t.halService_ = nullptr;
     }},
};

TEST_P(VfwRefusedLoad, UnloadsTheMapperAndWritesNothing)
{
    Install(GetParam().camera);
    if (GetParam().arrange)
        GetParam().arrange(*this);
    EXPECT_EQ(DriverProc(1, Driver(), DRV_LOAD, 0, 0), 0);
    // A refused load does not reach the mapper with any message, not even a DRV_FREE as it is
    // unloaded.
    EXPECT_TRUE(mapperCalls.empty());
    EXPECT_FALSE(MapperLoaded());
    EXPECT_FALSE(DevicePath());
    EXPECT_EQ(machine().Io().OpenHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, VfwRefusedLoad, ::testing::ValuesIn(RefusedLoads),
                         [](const ::testing::TestParamInfo<RefusedLoad> &param) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so
                             // "camera's driver not loaded" becomes camera_s_driver_not_loaded.
                             // Two descriptions must not turn into the same name.
                             for (const char *p = param.param.what; *p != 0; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(VfwDriver, TheFirstPresentLoadedCameraGivesThePathAndTheService)
{
    // Installed first, unplugged, with a service that is not there: only a
    // present camera names the service.
    Install(With([](Camera &c) {
        c.instance = "USB\\VID_F1C7&PID_401A\\1";
        c.serviceName = "RVCAM_OLD";
        c.plugged = false;
    }));
    // Plugged in and complete, and ahead of the expected camera, so only its hardware id rules it
    // out.
    Install({"USB\\VID_046D&PID_0001\\1", {"USB\\VID_046D&PID_0001"}});
    Install(With([](Camera &c) {
        c.instance = "USB\\VID_F1C7&PID_401A\\2";
        c.driverLoaded = false;
    }));
    Install(With([](Camera &c) {
        c.instance = "USB\\VID_F1C7&PID_401A\\3";
        c.captureInterface = false;
    }));
    const auto path = Install(With([](Camera &c) {
        c.instance = "USB\\VID_F1C7&PID_401A\\4";
        // Lower case on purpose: hardware ids have to match without regard to case.
        c.hardwareIds = {"usb\\vid_f1c7&pid_401a"};
    }));
    // Just as acceptable as the one before it; the expected path shows that the first match wins.
    Install(With([](Camera &c) { c.instance = "USB\\VID_F1C7&PID_401A\\5"; }));
    EXPECT_EQ(DriverProc(1, Driver(), DRV_LOAD, 0, 0), 1);
    EXPECT_EQ(DevicePath(), registry::ToUtf16(*path));
}

TEST(HardwareIdList, ServiceNameMustBePlain)
{
    // The name ends at the first zero byte or, without one, at the end of the value: A, B, 0, C
    // gives "AB", and so does A, B. A space, 0x7F and bytes above it are refused along with
    // separators, colons and wildcards, and an empty name is no name.
    const std::pair<std::vector<uint8_t>, std::optional<std::string>> cases[] = {
        {Bytes("RVCAM_CDI"), "RVCAM_CDI"}, {{'A', 'B', 0, 'C'}, "AB"},   {{'A', 'B'}, "AB"},
        {Bytes(""), std::nullopt},         {Bytes(".."), std::nullopt},  {Bytes("."), std::nullopt},
        {Bytes("..\\PIPE"), std::nullopt}, {Bytes("C:"), std::nullopt},  {Bytes("A/B"), std::nullopt},
        {Bytes("RV CAM"), std::nullopt},   {Bytes("RV*"), std::nullopt}, {{'R', 0x7F}, std::nullopt},
        {{'R', 0xC3, 0xA9}, std::nullopt},
    };
    for (const auto &[value, name] : cases)
        EXPECT_EQ(PlainServiceName(value), name) << std::string(value.begin(), value.end());
}

// A stand-in for the HAL service that keeps every record it gets, with the
// text behind the set value's address as the caller's memory held it.
struct Recorded {
    ULONG code;
    halservice::HalServiceRequest request;
    std::string data;
};
// The fixture does not clear this, so each test that loads the recorder does.
std::vector<Recorded> recorded;
// What the next set request is answered with; a test that changes it has to put it back.
uint32_t setValueResult = halservice::HalResultDone;

NTSTATUS RecordingDispatch(PDEVICE_OBJECT, PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (stack->MajorFunction == IRP_MJ_DEVICE_CONTROL) {
        Recorded r{stack->Parameters.DeviceIoControl.IoControlCode, {}, {}};
        // The system buffer serves for both input and output, so the request is copied out before
        // the answer overwrites it.
        std::memcpy(&r.request, irp->AssociatedIrp.SystemBuffer, sizeof r.request);
        if (r.code == halservice::IOCTL_HALSVC_SET_VALUE) {
            r.data.resize(r.request.DataSize);
            // DataAddress is an address in the caller's memory, so the text is fetched during the
            // request, with a probe and no alignment demand.
            EXPECT_EQ(ProbeAndCopyFromUser(r.data.data(), r.request.DataAddress, r.request.DataSize, 1),
                      STATUS_SUCCESS);
        }
        halservice::HalServiceRequest answer{};
        // Only an open yields a handle; the set and close that follow must carry this value back.
        answer.KeyOut = r.code == halservice::IOCTL_HALSVC_OPEN_KEY ? 0x4711 : 0;
        answer.Result = r.code == halservice::IOCTL_HALSVC_SET_VALUE ? setValueResult : halservice::HalResultDone;
        std::memcpy(irp->AssociatedIrp.SystemBuffer, &answer, sizeof answer);
        // Tells the I/O manager how many bytes of the answer to copy back to the caller.
        irp->IoStatus.Information = sizeof answer;
        recorded.push_back(r);
    }
    // The request itself succeeds even for a refused set; the refusal travels in the answer's
    // Result.
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
}

// Global because the unload routine is a plain function pointer and cannot capture the device.
PDEVICE_OBJECT recordingDevice = nullptr;

NTSTATUS RecordingEntry(PDRIVER_OBJECT driver, PUNICODE_STRING)
{
    driver->MajorFunction[IRP_MJ_CREATE] = RecordingDispatch;
    driver->MajorFunction[IRP_MJ_CLOSE] = RecordingDispatch;
    driver->MajorFunction[IRP_MJ_CLEANUP] = RecordingDispatch;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = RecordingDispatch;
    driver->DriverUnload = [](PDRIVER_OBJECT) {
        UNICODE_STRING link;
        RtlInitUnicodeString(&link, u"\\DosDevices\\REC_CDI");
        IoDeleteSymbolicLink(&link);
        IoDeleteDevice(recordingDevice);
    };
    UNICODE_STRING name, link;
    RtlInitUnicodeString(&name, u"\\Device\\REC_CDI");
    // The link bears the name that tests give as the camera's service name, so an open by that
    // name arrives here.
    RtlInitUnicodeString(&link, u"\\DosDevices\\REC_CDI");
    NTSTATUS status = IoCreateDevice(driver, 0, &name, 0x23, 0, FALSE, &recordingDevice);
    if (NT_SUCCESS(status))
        status = IoCreateSymbolicLink(&link, &name);
    recordingDevice->Flags = (recordingDevice->Flags & ~DO_DEVICE_INITIALIZING) | DO_BUFFERED_IO;
    return status;
}

TEST_F(VfwDriver, TheThreeRequestsAreByteExact)
{
    NTSTATUS status;
    PDRIVER_OBJECT recorder = machine().LoadDriver("REC_CDI", RecordingEntry, status);
    ASSERT_EQ(status, STATUS_SUCCESS);
    recorded.clear();
    const std::string path = *Install(With([](Camera &c) { c.serviceName = "REC_CDI"; }));

    EXPECT_EQ(DriverProc(1, Driver(), DRV_LOAD, 0, 0), 1);
    // Opening and closing the device also pass through the dispatch routine, but only control
    // requests are recorded.
    ASSERT_EQ(recorded.size(), 3u);
    const std::string key =
        "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm";

    // Zero-filled before the expected fields are set, so comparing the whole structure also proves
    // that unused bytes are sent as zero.
    halservice::HalServiceRequest open{};
    open.TextLength = static_cast<uint32_t>(key.size());
    std::memcpy(open.Text, key.data(), key.size());
    // By the CTL_CODE layout, 0x234008 is device type 0x23, read access, function 2, buffered. The
    // set below is function 3 and the close function 5.
    EXPECT_EQ(recorded[0].code, 0x234008u);
    EXPECT_EQ(std::memcmp(&recorded[0].request, &open, sizeof open), 0);

    const halservice::HalServiceRequest &set = recorded[1].request;
    EXPECT_EQ(recorded[1].code, 0x23400Cu);
    EXPECT_EQ(set.KeyHandle, 0x4711u);
    EXPECT_EQ(set.TextLength, 10u);
    EXPECT_STREQ(set.Text, "DevicePath");
    EXPECT_EQ(set.ValueType, 1u);
    // The size counts the path's characters without a closing zero.
    EXPECT_EQ(set.DataSize, path.size());
    EXPECT_NE(set.DataAddress, 0u);
    EXPECT_EQ(recorded[1].data, path);
    // Starts as a copy of what was sent and clears whatever should be zero, so any difference is a
    // stray byte. "DevicePath" fills Text[0] to Text[9] and the string comparison above covers the
    // zero at index 10, hence clearing from 11.
    halservice::HalServiceRequest expectedSet = set;
    std::memset(expectedSet.Text + 11, 0, sizeof expectedSet.Text - 11);
    expectedSet.Result = expectedSet.KeyOut = expectedSet.Unused = 0;
    EXPECT_EQ(std::memcmp(&set, &expectedSet, sizeof set), 0) << "every other byte is zero";

    halservice::HalServiceRequest close{};
    close.KeyHandle = 0x4711;
    EXPECT_EQ(recorded[2].code, 0x234014u);
    EXPECT_EQ(std::memcmp(&recorded[2].request, &close, sizeof close), 0);

    // Frees the mapper before the recorder goes; the fixture's own free then meets an unloaded
    // driver.
    DriverProc(1, Driver(), DRV_FREE, 0, 0);
    machine().UnloadDriver(recorder);
}

TEST_F(VfwDriver, ARefusedSetRefusesTheLoadAndTheNextLoadTriesAgain)
{
    NTSTATUS status;
    PDRIVER_OBJECT recorder = machine().LoadDriver("REC_CDI", RecordingEntry, status);
    ASSERT_EQ(status, STATUS_SUCCESS);
    recorded.clear();
    const std::string path = *Install(With([](Camera &c) { c.serviceName = "REC_CDI"; }));

    // The open still succeeds, so the refusal comes halfway, with a key handle to give back.
    setValueResult = halservice::HalResultFailed;
    EXPECT_EQ(DriverProc(1, Driver(), DRV_LOAD, 0, 0), 0);
    EXPECT_FALSE(MapperLoaded());
    ASSERT_EQ(recorded.size(), 3u) << "the key is closed after a refused set";
    EXPECT_EQ(recorded[2].code, halservice::IOCTL_HALSVC_CLOSE_KEY);

    // Lets the retry pass and also restores the global for later tests.
    setValueResult = halservice::HalResultDone;
    EXPECT_EQ(DriverProc(1, Driver(), DRV_LOAD, 0, 0), 1);
    // Three more requests: the failed load left no state that would make this one skip the write.
    EXPECT_EQ(recorded.size(), 6u);
    DriverProc(1, Driver(), DRV_FREE, 0, 0);
    machine().UnloadDriver(recorder);
}

TEST(VfwLibrary, ExportsDriverProcAloneByItsPlainName)
{
    // RTLD_LOCAL keeps the library's symbols apart from the DriverProc linked into this test.
    void *library = dlopen(RVCAMVF_FOLDER "/libRvcamVf.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "DriverProc"), nullptr);
    // The mangled names of vfw::DefDriverProc and vfw::WriteDevicePath. They encode the parameter
    // types, so they must follow any change of signature for the check to keep its meaning.
    for (const char *hidden : {"_ZN3vfw13DefDriverProcEmP7HDRVR__jll", "_ZN3vfw15WriteDevicePathEv"})
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
    const auto proc = reinterpret_cast<DriverProcFunction>(dlsym(library, "DriverProc"));
    // Without a mapper the default procedure answers.
    EXPECT_EQ(proc(1, nullptr, DRV_ENABLE, 0, 0), 1);
    // The procedure's pointer leads into the library, so it is closed only after the call.
    dlclose(library);
}

} // namespace
