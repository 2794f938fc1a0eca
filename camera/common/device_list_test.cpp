/*
 * Runs the device list against a simulated machine and compares the returned bytes, embedded NULs
 * included. The tests install devices in the machine's registry through the fixture, which also
 * plugs them in on a test bus unless told not to. A second helper asks for the size and then
 * fetches the list, as a caller would. After every test the fixture checks that no device set was
 * left open.
 */
#include "camera/common/device_list.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/interfaces.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"
#include "platform/registry/value.h"
#include "platform/streaming/ks.h"

namespace rvcam::common {
namespace {

constexpr GUID OtherClass = {0x4D36E96C, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

class DeviceListTest : public kernel::testing::KernelTest {
protected:
    ~DeviceListTest() override
    {
        // Resets the failure count first, so a failure armed in one test does not carry over into
        // the next.
        win32::DeviceSetLedger::FailNthSet(0);
        EXPECT_EQ(win32::DeviceSetLedger::OpenSets(), 0u);
    }

    // An installed device, plugged in and started unless said otherwise.
    void Device(const std::string &instance, const std::string &description, bool plugged = true,
                const GUID &setupClass = win32::GUID_DEVCLASS_IMAGE)
    {
        devices::InstallDevice(machine().Registry(), {instance,
                                                      setupClass,
                                                      "Image",
                                                      {"USB\\VID_F1C7&PID_401A"},
                                                      description,
                                                      "Orvanta",
                                                      "",
                                                      {ks::CategoryCapture}});
        // An unplugged device ends here with its registry entry alone: no device object and no
        // enabled interface.
        if (!plugged)
            return;
        PDEVICE_OBJECT physical = bus_.AddPhysicalDevice(kernel::testing::ScriptedDriver::Succeed, instance);
        const std::string link = machine().Interfaces().RegisterInterface(physical, instance, ks::CategoryCapture, u"");
        machine().Interfaces().SetState(link, true);
    }

    std::string List()
    {
        const int size = ListImageDeviceDescriptions(nullptr, 0);
        EXPECT_GT(size, 0);
        // Filled with 'x' so that a byte the call failed to write shows up in the comparison.
        std::string buffer(static_cast<size_t>(size), 'x');
        EXPECT_EQ(ListImageDeviceDescriptions(buffer.data(), size), size);
        return buffer;
    }

    kernel::testing::ScriptedDriver bus_{"testbus"};
};

TEST_F(DeviceListTest, NoPresentImagingDeviceGivesTheFinalNulOnly)
{
    Device("USB\\VID_F1C7&PID_401A\\1", "Unplugged camera", false);
    EXPECT_EQ(ListImageDeviceDescriptions(nullptr, 0), 1);
    EXPECT_EQ(List(), std::string(1, '\0'));
}

TEST_F(DeviceListTest, ListHoldsEachPresentImagingDevicesDescription)
{
    Device("USB\\VID_F1C7&PID_401A\\1", "Orvanta WebCam Halo");
    Device("USB\\VID_F1C7&PID_401A\\2", "Orvanta WebCam Halo #2");
    Device("USB\\VID_F1C7&PID_401A\\3", "Unplugged", false);
    Device("USB\\VID_1111&PID_2222\\1", "Not imaging", true, OtherClass);
    // Left out rather than ending the list early or cut short.
    Device("USB\\VID_F1C7&PID_401A\\4", std::string(MaxDeviceDescription, 'L'));
    // Installed with a text that is then deleted from the registry, which leaves a present device
    // whose description cannot be read.
    Device("USB\\VID_F1C7&PID_401A\\5", "no description");
    machine().Registry().DeleteValue(std::string(devices::EnumKey) + "\\USB\\VID_F1C7&PID_401A\\5", "DeviceDesc");
    // 131 characters and the NUL fill an entry exactly, the longest text that is still listed.
    Device("USB\\VID_F1C7&PID_401A\\6", std::string(MaxDeviceDescription - 1, 'F'));

    // The length is given because the literal holds NULs: 19 + 1 for the first text and 22 + 1 for
    // the second make 43. The last two NULs end the long text and the list.
    const std::string expected = std::string("Orvanta WebCam Halo\0Orvanta WebCam Halo #2\0", 43) +
                                 std::string(MaxDeviceDescription - 1, 'F') + std::string(2, '\0');
    EXPECT_EQ(List(), expected);
}

TEST_F(DeviceListTest, ABufferTooSmallGetsAnEmptyListAndTheSizeNeeded)
{
    Device("USB\\VID_F1C7&PID_401A\\1", "Orvanta WebCam Halo");
    char buffer[8] = "xxxxxxx";
    // 19 characters, their NUL and the final NUL make 21, more than the 8 bytes offered.
    EXPECT_EQ(ListImageDeviceDescriptions(buffer, sizeof(buffer)), 21);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(std::string(buffer + 1, 6), "xxxxxx") << "nothing past the empty list";
}

TEST_F(DeviceListTest, UnlistableClassGivesMinusOne)
{
    win32::DeviceSetLedger::FailNthSet(1);
    EXPECT_EQ(ListImageDeviceDescriptions(nullptr, 0), -1);
}

TEST_F(DeviceListTest, DescriptionOfAnInvalidElementIsEmpty)
{
    // The old text shows that the output is cleared before the lookup fails.
    char text[MaxDeviceDescription] = "old";
    win32::SP_DEVINFO_DATA stranger{sizeof(win32::SP_DEVINFO_DATA), {}, 77, 0};
    EXPECT_EQ(GetDeviceDescription(nullptr, &stranger, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "");
}

} // namespace
} // namespace rvcam::common
