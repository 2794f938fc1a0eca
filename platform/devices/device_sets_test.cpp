/*
 * Checks the device installation calls on a test machine whose registry and Plug and Play state
 * the fixture fills by hand. Installing writes a device's registry records, while plugging in
 * gives it a physical device and an enabled interface, so the two states can be set apart and
 * compared through the sets. The tests then change one state, by pulling a device out or removing
 * its records, and look again through a new set, an old one or a kept device node. Sets and keys
 * must be closed by the test that opened them, since the fixture's destructor counts the ones left
 * open. The last test needs no machine and covers GUID parsing alone.
 */
#include "platform/devices/device_sets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/kernel/interfaces.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"
#include "platform/registry/value.h"
#include "platform/streaming/ks.h"

namespace win32 {
namespace {

// The same value as GUID_DEVCLASS_IMAGE in the header, written out here as the class the records
// are installed under.
constexpr GUID ImageClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};
constexpr GUID MediaClass = {0x4D36E96C, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// Both cameras are the same model and differ only in the last part of the id, so they share their
// hardware ids and the tests tell them apart by instance path or description.
constexpr const char *CameraOne = "USB\\VID_F1C7&PID_401A\\1";
constexpr const char *CameraTwo = "USB\\VID_F1C7&PID_401A\\2";
constexpr const char *Speaker = "USB\\VID_1111&PID_2222\\1";

// Builds a record with no friendly name, which the property test relies on for its
// ERROR_INVALID_DATA case. The service is the name function_ is created with, and the capture
// category is the interface class that Plug enables.
devices::DeviceRecord Camera(const char *instance, const char *description)
{
    return {instance,    ImageClass, "Image",   {"USB\\VID_F1C7&PID_401A", "USB\\VID_F1C7"},
            description, "Orvanta",  "RvcamVd", {ks::CategoryCapture}};
}

// Two cameras and a speaker installed; the first camera and the speaker
// plugged in and started, the second camera unplugged.
class DeviceSetsTest : public kernel::testing::KernelTest {
protected:
    DeviceSetsTest()
    {
        registry::Store &store = machine().Registry();
        driverKey_ = devices::InstallDevice(store, Camera(CameraOne, "Orvanta WebCam Halo"));
        devices::InstallDevice(store, Camera(CameraTwo, "Orvanta WebCam Halo #2"));
        // The speaker is of another setup class but offers the same capture interface as the
        // cameras. A set made by setup class therefore leaves it out, while one made by interface
        // class includes it.
        devices::InstallDevice(
            store,
            {Speaker, MediaClass, "MEDIA", {"USB\\VID_1111&PID_2222"}, "Speaker", "Other", "", {ks::CategoryCapture}});
        cameraDevice_ = Plug(CameraOne, true);
        Plug(Speaker, true);
    }
    ~DeviceSetsTest() override
    {
        // Runs after the test body however that ended, so an ASSERT that leaves a test before its
        // cleanup lines also shows up here as an open set or key.
        EXPECT_EQ(DeviceSetLedger::OpenSets(), 0u) << "a device set was not destroyed";
        EXPECT_EQ(RegistryLedger::OpenKeys(), 0u) << "a key was not closed";
        // Takes back a failure that a test armed but did not use up, so that it cannot hit a set
        // of the next test.
        DeviceSetLedger::FailNthSet(0);
    }

    // Makes an installed device present. The records are not written here, so InstallDevice comes
    // first for each device a test plugs in. Without a function driver the node still counts as
    // started, but not as having its driver loaded.
    PDEVICE_OBJECT Plug(const char *instance, bool withDriver)
    {
        PDEVICE_OBJECT physical = bus_.AddPhysicalDevice(kernel::testing::ScriptedDriver::Succeed, instance);
        if (withDriver)
            function_.AddDevice(kernel::testing::ScriptedDriver::Succeed, physical);
        // Registering only yields the link; it is SetState that enables the interface, and a
        // device without an enabled interface is left out of DIGCF_PRESENT sets.
        const std::string link = machine().Interfaces().RegisterInterface(physical, instance, ks::CategoryCapture, u"");
        EXPECT_EQ(machine().Interfaces().SetState(link, true), STATUS_SUCCESS);
        return physical;
    }

    // Undoes both halves of being present, the interfaces and the physical device. The registry
    // records stay, so the device is still found by sets made without DIGCF_PRESENT.
    void PullOut(PDEVICE_OBJECT physical)
    {
        machine().Interfaces().Forget(physical);
        machine().Pnp().PhysicalDeviceGone(physical);
    }

    // Lists the descriptions in the set's own order, which the callers compare as well. An empty
    // set gives an empty list: the first enumeration already fails and the loop body does not run.
    std::vector<std::string> Descriptions(const GUID *cls, DWORD flags, const char *enumerator = nullptr)
    {
        std::vector<std::string> out;
        HDEVINFO set = SetupDiGetClassDevsA(cls, enumerator, nullptr, flags);
        EXPECT_NE(set, INVALID_HANDLE_VALUE);
        // cbSize has to hold the record's size before the first call, or the enumeration fails
        // with ERROR_INVALID_USER_BUFFER. One record serves for the whole loop.
        SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
        for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
            char text[128];
            EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_DEVICEDESC, nullptr,
                                                          reinterpret_cast<BYTE *>(text), sizeof(text), nullptr));
            out.emplace_back(text);
        }
        // Tells the normal end of the list from a real failure. It must come before the set is
        // destroyed, as that call may change the last error.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
        SetupDiDestroyDeviceInfoList(set);
        return out;
    }

    kernel::testing::ScriptedDriver bus_{"testbus"};
    kernel::testing::ScriptedDriver function_{"RvcamVd"};
    // The first camera's physical device, kept so that a test can pull it out later.
    PDEVICE_OBJECT cameraDevice_ = nullptr;
    // Registry path of the first camera's driver key as InstallDevice returned it, used to write
    // values there and to see that removal deletes it.
    std::string driverKey_;
};

using Names = std::vector<std::string>;

TEST_F(DeviceSetsTest, SetsHoldPresentOrAllInstalledDevicesOfAClass)
{
    // With all classes the speaker comes first although it was installed and plugged in last, so
    // the order is not that of arrival. The enumerator is matched without regard to case, "usb"
    // finding the ids that begin with USB, and one that matches nothing gives an empty set and not
    // a failed call.
    const struct {
        const GUID *cls;
        DWORD flags;
        const char *enumerator;
        Names expected;
    } cases[] = {
        {&ImageClass, DIGCF_PRESENT | DIGCF_PROFILE, nullptr, {"Orvanta WebCam Halo"}},
        {&ImageClass, DIGCF_PROFILE, nullptr, {"Orvanta WebCam Halo", "Orvanta WebCam Halo #2"}},
        {nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT, nullptr, {"Speaker", "Orvanta WebCam Halo"}},
        {&ImageClass, 0, "usb", {"Orvanta WebCam Halo", "Orvanta WebCam Halo #2"}},
        {&ImageClass, 0, "ROOT", {}},
        {&MediaClass, DIGCF_PRESENT, nullptr, {"Speaker"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Descriptions(c.cls, c.flags, c.enumerator), c.expected) << c.flags;

    PullOut(cameraDevice_);
    EXPECT_EQ(Descriptions(&ImageClass, DIGCF_PRESENT), Names{}) << "unplugged: no longer present";
    EXPECT_EQ(Descriptions(&ImageClass, 0), (Names{"Orvanta WebCam Halo", "Orvanta WebCam Halo #2"}))
        << "but still installed";
}

TEST_F(DeviceSetsTest, PropertiesAreReadInTwoStepsAsTheirTypesHoldThem)
{
    HDEVINFO set = SetupDiGetClassDevsA(&ImageClass, nullptr, nullptr, DIGCF_PRESENT);
    SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &device));
    // GUID has no padding (4 + 2 + 2 + 8 = 16 bytes), so comparing its bytes compares its value.
    EXPECT_EQ(std::memcmp(&device.ClassGuid, &ImageClass, sizeof(GUID)), 0);

    DWORD required = 0, type = 0;
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_DEVICEDESC, &type, nullptr, 0, &required));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // "Orvanta WebCam Halo" is 19 characters, and the terminator makes 20. The 19 bytes offered
    // next are thus one too few, and the buffer must come back untouched, not filled with a cut
    // text.
    EXPECT_EQ(required, 20u);
    std::vector<BYTE> small(19, 'x');
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_DEVICEDESC, &type, small.data(), 19, &required));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small, std::vector<BYTE>(19, 'x'));

    // The lengths are given because a string built from a plain literal would stop at its first
    // NUL. For the hardware ids they add up as 21 + 1 for the first id, 12 + 1 for the second and
    // 1 for the end of the list, 36 in all.
    const struct {
        DWORD property;
        DWORD type;
        std::string bytes;
    } cases[] = {
        {SPDRP_DEVICEDESC, REG_SZ, std::string("Orvanta WebCam Halo\0", 20)},
        {SPDRP_HARDWAREID, REG_MULTI_SZ, std::string("USB\\VID_F1C7&PID_401A\0USB\\VID_F1C7\0\0", 36)},
        {SPDRP_MFG, REG_SZ, std::string("Orvanta\0", 8)},
        {SPDRP_CLASS, REG_SZ, std::string("Image\0", 6)},
        {SPDRP_SERVICE, REG_SZ, std::string("RvcamVd\0", 8)},
    };
    for (const auto &c : cases) {
        // The filler is not zero, so a terminator that is counted in the size but not written
        // would show as a difference.
        std::vector<BYTE> buffer(64, 0xEE);
        ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &device, c.property, &type, buffer.data(),
                                                      static_cast<DWORD>(buffer.size()), &required))
            << c.property;
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + required), c.bytes);
    }

    // Each refusal has its own cause: a known property the device lacks, a property number that is
    // not known, a wrong cbSize, and a device node that is not in the set. The second destroy
    // shows that a closed handle is reported as invalid.
    BYTE buffer[64];
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_FRIENDLYNAME, nullptr, buffer, 64, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &device, 0x99, nullptr, buffer, 64, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SP_DEVINFO_DATA wrongSize{4, {}, 0, 0};
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &wrongSize));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    SP_DEVINFO_DATA stranger{sizeof(SP_DEVINFO_DATA), {}, 9999, 0};
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &stranger, SPDRP_MFG, nullptr, buffer, 64, nullptr));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(DeviceSetsTest, InterfacesGiveTheirPathsAndKeys)
{
    // Writes the name under the first camera's interface only. The speaker's interface key opens
    // too but has no such value, which gives the ERROR_FILE_NOT_FOUND branch below.
    const std::string keyPath = std::string(devices::DeviceClassesKey) + "\\" + devices::GuidText(ks::CategoryCapture) +
                                "\\" + devices::InterfaceKeyName(CameraOne, ks::CategoryCapture) +
                                "\\Device Parameters";
    machine().Registry().SetValue(keyPath, "FriendlyName", registry::Value::String(u"Orvanta WebCam Halo"));

    // The GUID passed in must suit the flag: an interface class with DIGCF_DEVICEINTERFACE, a
    // setup class without it. Interfaces can be enumerated from both kinds of set.
    for (const DWORD flags : {DIGCF_DEVICEINTERFACE | DIGCF_PRESENT, DIGCF_PRESENT}) {
        HDEVINFO set = SetupDiGetClassDevsA(flags & DIGCF_DEVICEINTERFACE ? &ks::CategoryCapture : &ImageClass, nullptr,
                                            nullptr, flags);
        ASSERT_NE(set, INVALID_HANDLE_VALUE);
        std::vector<std::string> paths;
        SP_DEVICE_INTERFACE_DATA data{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
        for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &ks::CategoryCapture, i, &data); ++i) {
            DWORD required = 0;
            // Asking without a buffer fails by design and reports the size of the whole detail
            // record, path included, which then sizes the storage.
            EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr));
            EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
            std::vector<BYTE> storage(required);
            auto *detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A *>(storage.data());
            // This is the size of the fixed record, not of the storage behind it, even though the
            // path runs on past the one-character array.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
            SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
            ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, &device));
            paths.emplace_back(detail->DevicePath);
            EXPECT_NE(device.DevInst, 0u);

            HKEY key = SetupDiOpenDeviceInterfaceRegKey(set, &data, 0, KEY_READ);
            ASSERT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
            char name[64] = "";
            DWORD size = sizeof(name);
            const LONG read = RegQueryValueExA(key, "FriendlyName", nullptr, nullptr, reinterpret_cast<BYTE *>(name),
                                               &size);
            // Closed before the result is checked, with the result kept in read, so both branches
            // leave no key open.
            RegCloseKey(key);
            if (paths.back().find("PID_401A") != std::string::npos) {
                EXPECT_EQ(read, ERROR_SUCCESS);
                EXPECT_STREQ(name, "Orvanta WebCam Halo");
            } else {
                EXPECT_EQ(read, ERROR_FILE_NOT_FOUND);
            }
        }
        // The image set holds only the camera; the interface set also the
        // speaker, which offers the same interface class.
        const Names expected = flags & DIGCF_DEVICEINTERFACE
                                   ? Names{"\\\\?\\USB#VID_F1C7&PID_401A#1#" + devices::GuidText(ks::CategoryCapture),
                                           "\\\\?\\USB#VID_1111&PID_2222#1#" + devices::GuidText(ks::CategoryCapture)}
                                   : Names{"\\\\?\\USB#VID_F1C7&PID_401A#1#" + devices::GuidText(ks::CategoryCapture)};
        EXPECT_EQ(paths, expected) << flags;
        SetupDiDestroyDeviceInfoList(set);
    }
}

TEST_F(DeviceSetsTest, InterfaceSetsWithoutPresentAlsoHoldInstalledInterfaces)
{
    const std::string captureText = devices::GuidText(ks::CategoryCapture);
    const std::string one = "\\\\?\\USB#VID_F1C7&PID_401A#1#" + captureText;
    const std::string two = "\\\\?\\USB#VID_F1C7&PID_401A#2#" + captureText;
    const std::string loudspeaker = "\\\\?\\USB#VID_1111&PID_2222#1#" + captureText;
    // Path, active flag and the element's description of each interface.
    using Listed = std::vector<std::tuple<std::string, bool, std::string>>;
    // Makes a new set at each call, so every listing shows the machine as it is at that moment.
    const auto listed = [&](DWORD flags) {
        Listed out;
        HDEVINFO set = SetupDiGetClassDevsA(&ks::CategoryCapture, nullptr, nullptr, flags);
        EXPECT_NE(set, INVALID_HANDLE_VALUE);
        SP_DEVICE_INTERFACE_DATA data{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
        for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &ks::CategoryCapture, i, &data); ++i) {
            char storage[256] = {};
            auto *detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A *>(storage);
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
            SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
            // Besides the path this fills in the device that owns the interface, which the
            // property call below needs to read the description.
            EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, sizeof storage, nullptr, &device));
            char text[128] = {};
            EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_DEVICEDESC, nullptr,
                                                          reinterpret_cast<BYTE *>(text), sizeof text, nullptr));
            // An installed interface's key opens as an enabled one's does.
            HKEY key = SetupDiOpenDeviceInterfaceRegKey(set, &data, 0, KEY_READ);
            EXPECT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) << detail->DevicePath;
            RegCloseKey(key);
            out.emplace_back(detail->DevicePath, (data.Flags & SPINT_ACTIVE) != 0, text);
        }
        SetupDiDestroyDeviceInfoList(set);
        return out;
    };
    const Listed present{{one, true, "Orvanta WebCam Halo"}, {loudspeaker, true, "Speaker"}};
    // Interfaces that are not enabled follow the enabled ones, so the full listing is the present
    // one with the second camera added at its end.
    Listed all = present;
    all.emplace_back(two, false, "Orvanta WebCam Halo #2");
    EXPECT_EQ(listed(DIGCF_DEVICEINTERFACE | DIGCF_PRESENT), present);
    EXPECT_EQ(listed(DIGCF_DEVICEINTERFACE), all);

    // Unplugged, the first camera's interface is only installed; removed, the
    // second's is gone.
    PullOut(cameraDevice_);
    // Removing deletes the records, whereas pulling out leaves them. The first camera therefore
    // moves from the front of the full listing to its end as inactive, and the second drops out of
    // it.
    devices::RemoveDevice(machine().Registry(), CameraTwo);
    EXPECT_EQ(listed(DIGCF_DEVICEINTERFACE | DIGCF_PRESENT), (Listed{{loudspeaker, true, "Speaker"}}));
    EXPECT_EQ(listed(DIGCF_DEVICEINTERFACE),
              (Listed{{loudspeaker, true, "Speaker"}, {one, false, "Orvanta WebCam Halo"}}));
}

TEST_F(DeviceSetsTest, DeviceAndDriverKeysOpenWhereSetupLeftThem)
{
    machine().Registry().SetValue(driverKey_, "RvHalServiceName", registry::Value::String(u"RVCAM_CDI"));
    // Flags of 0 ask for installed devices, present or not. Element 0 is the first camera, the one
    // driverKey_ belongs to.
    HDEVINFO set = SetupDiGetClassDevsA(&ImageClass, nullptr, nullptr, 0);
    SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &device));

    HKEY driver = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
    ASSERT_NE(driver, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    char text[64];
    DWORD size = sizeof(text);
    EXPECT_EQ(RegQueryValueExA(driver, "RvHalServiceName", nullptr, nullptr, reinterpret_cast<BYTE *>(text), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "RVCAM_CDI");
    RegCloseKey(driver);

    HKEY hardware = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    ASSERT_NE(hardware, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    RegCloseKey(hardware);
    // 7 is neither DIREG_DEV nor DIREG_DRV. Failure is INVALID_HANDLE_VALUE and not null, so a
    // caller that tests for null would take it for a key.
    EXPECT_EQ(SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, 7, KEY_READ),
              reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));

    // The set was made before the removal and still has the device as an element, but its driver
    // key can no longer be opened. The set must still be destroyed.
    devices::RemoveDevice(machine().Registry(), CameraOne);
    EXPECT_FALSE(machine().Registry().KeyExists(driverKey_));
    EXPECT_EQ(SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ),
              reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(DeviceSetsTest, NodeStatusTellsLoadedStartedAndGone)
{
    PDEVICE_OBJECT driverless = nullptr;
    // A third camera, installed and plugged in without a function driver, to show the started flag
    // on its own.
    devices::InstallDevice(machine().Registry(), Camera("USB\\VID_F1C7&PID_401A\\3", "Bare"));
    driverless = Plug("USB\\VID_F1C7&PID_401A\\3", false);

    HDEVINFO set = SetupDiGetClassDevsA(&ImageClass, nullptr, nullptr, 0);
    std::vector<std::pair<std::string, DEVINST>> nodes;
    SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        char text[64];
        SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_DEVICEDESC, nullptr, reinterpret_cast<BYTE *>(text),
                                          sizeof(text), nullptr);
        nodes.emplace_back(text, device.DevInst);
    }
    // The device nodes collected above stay usable after the set is gone; the status calls below
    // take no set.
    SetupDiDestroyDeviceInfoList(set);
    ASSERT_EQ(nodes.size(), 3u);

    // Clears the status first, so flags from an earlier query cannot pass for the result of this
    // one.
    const auto statusOf = [](DEVINST node, ULONG &status) {
        ULONG problem = 0;
        status = 0;
        return CM_Get_DevNode_Status(&status, &problem, node, 0);
    };
    ULONG status = 0;
    // The nodes come in instance order: 0 is the plugged camera with its driver (0x2 | 0x8 = 0xA),
    // 1 the unplugged one, 2 the one without a driver (0x8 alone).
    EXPECT_EQ(statusOf(nodes[0].second, status), CR_SUCCESS);
    EXPECT_EQ(status, DN_DRIVER_LOADED | DN_STARTED) << nodes[0].first;
    EXPECT_EQ(statusOf(nodes[1].second, status), CR_NO_SUCH_DEVNODE) << nodes[1].first;
    EXPECT_EQ(statusOf(nodes[2].second, status), CR_SUCCESS);
    EXPECT_EQ(status, DN_STARTED) << "no function driver on " << nodes[2].first;

    PullOut(cameraDevice_);
    // A node that is installed but not present gives CR_NO_SUCH_DEVNODE, while a number that
    // belongs to no device gives CR_INVALID_DEVNODE.
    EXPECT_EQ(statusOf(nodes[0].second, status), CR_NO_SUCH_DEVNODE);
    EXPECT_EQ(statusOf(0, status), CR_INVALID_DEVNODE);
    EXPECT_EQ(statusOf(123456, status), CR_INVALID_DEVNODE);
    // Uses a node that is still present, so the null pointers are the only reason to fail.
    EXPECT_EQ(CM_Get_DevNode_Status(nullptr, nullptr, nodes[2].second, 0), CR_INVALID_POINTER);
    PullOut(driverless);
}

TEST_F(DeviceSetsTest, SetsThatCannotBeMadeAreRefused)
{
    EXPECT_EQ(SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
    // DIGCF_ALLCLASSES stands in for a missing setup class but not for a missing interface class.
    EXPECT_EQ(SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_ALLCLASSES),
              INVALID_HANDLE_VALUE);
    // Arms one failure only: the next call is refused, and the same call after it succeeds.
    DeviceSetLedger::FailNthSet(1);
    EXPECT_EQ(SetupDiGetClassDevsA(&ImageClass, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
    HDEVINFO next = SetupDiGetClassDevsA(&ImageClass, nullptr, nullptr, DIGCF_PRESENT);
    EXPECT_NE(next, INVALID_HANDLE_VALUE);
    SetupDiDestroyDeviceInfoList(next);
}

TEST(GuidTextTest, OnlyTheCanonicalFormParses)
{
    // Lower-case digits are accepted and give the same value as the upper-case constant.
    const auto parsed = devices::ParseGuid("{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(std::memcmp(&*parsed, &ImageClass, sizeof(GUID)), 0);
    // In order: no braces, a digit too few, a digit too many, a space in place of the first digit,
    // a plus for a dash, and empty text. The space and the plus keep the length right, so a check
    // of the length alone would let them through.
    for (const char *bad : {"6BDD1FC6-810F-11D0-BEC7-08002BE2092F", "{6BDD1FC6-810F-11D0-BEC7-08002BE2092}",
                            "{6BDD1FC6-810F-11D0-BEC7-08002BE2092FF}", "{ 6DD1FC6-810F-11D0-BEC7-08002BE2092F}",
                            "{6BDD1FC6-810F-11D0+BEC7-08002BE2092F}", ""})
        EXPECT_FALSE(devices::ParseGuid(bad)) << bad;
}

} // namespace
} // namespace win32
