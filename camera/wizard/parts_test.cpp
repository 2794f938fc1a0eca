/*
 * Tests the wizard's parts one at a time, without its windows. The command line, name and geometry
 * tests are plain tables of input and expected result. The camera search and the Run value are
 * tested on a kernel test machine, whose fixture also checks that registry keys and device sets
 * were closed. Binding and the flicker request are tested against simulated cameras inside a COM
 * apartment, which the fixture opens before the test body and closes after it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "camera/wizard/camera_graph.h"
#include "camera/wizard/camera_search.h"
#include "camera/wizard/command_line.h"
#include "camera/wizard/flicker.h"
#include "camera/wizard/names.h"
#include "camera/wizard/run_value.h"
#include "camera/wizard/testing/installed_cameras.h"
#include "camera/wizard/wizard.h"
#include "platform/devices/device_sets.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/filters/testing/test_camera.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/win32/registry.h"

namespace wizard {
namespace {

// Switches are whole tokens split at spaces or tabs, so "/s/first" sets neither flag. A device
// number is read up to its first non-digit, giving 3 for "/d:3rd", and 0 when no digit follows the
// colon. A number too large for an int stops at 2147483647, and the last of several /d: switches
// wins.
TEST(WizardCommandLine, SwitchesInAnyCaseAndTheDeviceNumber)
{
    const struct {
        const char *line;
        bool waitBox;
        bool firstRun;
        int device;
    } cases[] = {
        {"", false, false, 0},
        {"/s /first /d:2", true, true, 2},
        {"/S\t/FIRST  /D:12", true, true, 12},
        {"/First", false, true, 0},
        {"/d:", false, false, 0},
        {"/d:x7", false, false, 0},
        {"/d:3rd", false, false, 3},
        {"/d:99999999999", false, false, 2147483647},
        {"/s/first /d2 /sx first", false, false, 0},
        {"/d:4 /d:5", false, false, 5},
    };
    for (const auto &c : cases) {
        const Options o = ParseCommandLine(c.line);
        EXPECT_EQ(o.waitBox, c.waitBox) << c.line;
        EXPECT_EQ(o.firstRun, c.firstRun) << c.line;
        EXPECT_EQ(o.device, c.device) << c.line;
    }
}

// A number is cut only when a space, '#' and at least one digit end the name, so "Cam#5", "Cam #"
// and "#7" all keep their text and get the new number appended. Devices 0 and 1 leave even an
// existing " #2" in place.
TEST(WizardNames, NumberingCutsOnlyATrailingNumber)
{
    const struct {
        const char *name;
        int device;
        const char *expected;
    } cases[] = {
        {"Orvanta WebCam Halo", 2, "Orvanta WebCam Halo #2"},
        {"Orvanta WebCam Halo #2", 3, "Orvanta WebCam Halo #3"},
        {"Orvanta WebCam Halo #2", 1, "Orvanta WebCam Halo #2"},
        {"Orvanta WebCam Halo #2", 0, "Orvanta WebCam Halo #2"},
        {"Cam #A front", 2, "Cam #A front #2"},
        {"Cam#5", 2, "Cam#5 #2"},
        {"Cam #", 3, "Cam # #3"},
        {"#7", 2, "#7 #2"},
        {"", 4, " #4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberedName(c.name, c.device), c.expected) << c.name << " / " << c.device;

    // 300 characters are cut to 255 to make room for the 4 of " #12", which gives exactly 259: the
    // number survives and the name pays for it.
    const std::string longName(300, 'n');
    const std::string numbered = NumberedName(longName, 12);
    EXPECT_EQ(numbered.size(), MaxText);
    EXPECT_EQ(numbered.substr(numbered.size() - 4), " #12");
}

TEST(WizardNames, CaptionReplacesTheFirstPlaceholderOnly)
{
    // The second row has a "%s" in the product and other percent signs in the format; all of them
    // must come through as plain text.
    const struct {
        const char *format;
        const char *product;
        const char *expected;
    } cases[] = {
        {"%s Setup", "Halo", "Halo Setup"},
        {"Setup of %s (%d%%)", "Halo %s", "Setup of Halo %s (%d%%)"},
        {"%s and %s", "A", "A and %s"},
        {"No placeholder", "Halo", "No placeholder"},
        {"%s", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatCaption(c.format, c.product), c.expected) << c.format;
    // The limit applies to the finished caption, so the 401 characters here lose the "!" as well.
    EXPECT_EQ(FormatCaption("%s!", std::string(400, 'p')).size(), MaxText);
}

TEST(WizardGeometry, PreviewSitsInsideTheFrameAndRebindingBacksOff)
{
    // The offset is taken off on both sides: 264 - 2 * 4 = 256 wide and 234 - 2 * 3 = 228 high.
    EXPECT_EQ(PreviewPlace(QSize(264, 234), {4, 3}), QRect(4, 3, 256, 228));
    EXPECT_EQ(PreviewPlace(QSize(100, 80), {0, 0}), QRect(0, 0, 100, 80));
    // Pairs of attempt and delay: the delay doubles from 500 and stays at 8000 from the fifth
    // attempt. Attempt 40 shows that a long wait neither grows further nor overflows.
    const int delays[][2] = {{1, 500}, {2, 1000}, {3, 2000}, {4, 4000}, {5, 8000}, {40, 8000}};
    for (const auto &d : delays)
        EXPECT_EQ(RebindDelay(d[0]), d[1]) << d[0];
}

class WizardMachineTest : public kernel::testing::KernelTest {
protected:
    // Runs after the test body but before cameras_ and the machine are destroyed, so the counts
    // show what the tested calls themselves left open.
    ~WizardMachineTest() override
    {
        EXPECT_EQ(win32::DeviceSetLedger::OpenSets(), 0u) << "a device set was not destroyed";
        EXPECT_EQ(win32::RegistryLedger::OpenKeys(), 0u) << "a key was not closed";
    }
    void Install(const std::string &instance, std::vector<std::string> ids, const char *product, const char *friendly,
                 bool plugged)
    {
        cameras_.Install(instance, std::move(ids), product, friendly, plugged);
    }

    testing::InstalledCameras cameras_{machine()};
};

// Each step adds one camera to those already installed, so the order of the steps matters: the
// unplugged camera has to be found alone before a plugged-in one can be shown to take precedence
// over it.
TEST_F(WizardMachineTest, TheCameraIsFoundByAnyTokenOfItsIdsPresentOnesFirst)
{
    EXPECT_FALSE(FindCameraByHardwareId(HardwareId)) << "nothing installed";

    // A plugged-in camera with another id, which the search must pass over even though it is
    // present.
    Install("USB\\VID_1111&PID_2222\\1", {"USB\\VID_1111&PID_2222"}, "Other", "Other camera", true);
    // Both ids sit in one string: the first token carries a revision and does not match, the
    // second matches apart from its case.
    Install("USB\\VID_F1C7&PID_401A\\1", {"usb\\vid_f1c7&pid_401a&rev_0100,USB\\vid_F1C7&PID_401a"}, "Halo",
            "Orvanta WebCam Halo", false);
    std::optional<CameraNames> found = FindCameraByHardwareId(HardwareId);
    ASSERT_TRUE(found) << "a token after a comma, in another case";
    EXPECT_EQ(found->product, "Halo");
    EXPECT_EQ(found->friendly, "Orvanta WebCam Halo");
    EXPECT_FALSE(FindCameraByHardwareId("USB\\VID_F1C7")) << "a part of a token is no match";

    Install("USB\\VID_F1C7&PID_401A\\2", {"USB\\VID_F1C7&PID_401A"}, "Halo", "Orvanta WebCam Halo #2", true);
    found = FindCameraByHardwareId(HardwareId);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->friendly, "Orvanta WebCam Halo #2") << "the plugged-in camera before the installed one";
}

// The Run value's text with its terminator, as the registry calls read it;
// empty when it is not there.
std::string RunText()
{
    HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, RunKey, 0, KEY_READ, &key) != win32::ERROR_SUCCESS)
        return {};
    char text[300] = {};
    // Holds the buffer's size going in and the stored byte count coming out, terminator included,
    // which is why the last byte is checked at size - 1.
    DWORD size = sizeof text;
    DWORD type = 0;
    const LONG read = win32::RegQueryValueExA(key, "RvcamCf.exe Config", nullptr, &type, reinterpret_cast<BYTE *>(text),
                                              &size);
    // Closed before the result is judged, so no return path leaves a key open for the fixture's
    // count.
    win32::RegCloseKey(key);
    if (read != win32::ERROR_SUCCESS || type != REG_SZ || size == 0 || text[size - 1] != 0)
        return {};
    return text;
}

TEST_F(WizardMachineTest, RunValueHoldsTheQuotedPathAndTheDeviceNumber)
{
    const std::string program = "C:\\Program Files\\Orvanta\\RvcamCf.exe";
    // The first call runs before the Run key exists: it must fail and must not create the key.
    EXPECT_FALSE(SetRunValue(program, 2)) << "no Run key: nothing happens";
    EXPECT_FALSE(machine().Registry().KeyExists("Machine\\" + std::string(RunKey)));

    ASSERT_EQ(machine().Registry().CreateKey("Machine\\" + std::string(RunKey)), registry::Status::Ok);
    EXPECT_TRUE(SetRunValue(program, 2));
    // The program path contains a space, so the quotes are what keep it apart from the switch that
    // follows.
    EXPECT_EQ(RunText(), "\"C:\\Program Files\\Orvanta\\RvcamCf.exe\" /d:2");

    EXPECT_TRUE(DeleteRunValue(program));
    EXPECT_EQ(RunText(), "");
    EXPECT_FALSE(DeleteRunValue(program)) << "already gone";
}

class WizardFilterTest : public ::testing::Test {
protected:
    WizardFilterTest() { filters::testing::ResetTestCamera(); }
    // The test body's bindings are locals and are gone by now, so their interfaces are released
    // before COM closes.
    ~WizardFilterTest() override { com::CoUninitialize(); }
    // S_OK, not S_FALSE, is required: S_FALSE would mean that the thread was still initialized, so
    // an earlier test had left its call unbalanced.
    void SetUp() override { ASSERT_EQ(com::CoInitializeEx(nullptr, com::COINIT_APARTMENTTHREADED), com::S_OK); }

    filters::testing::SimulatedCameras cameras_;
};

TEST_F(WizardFilterTest, TheCameraIsBoundByItsNameWithoutRegardToCase)
{
    cameras_.Add(u"Other", filters::testing::TestCameraAnswer());
    filters::testing::SimulatedCamera &halo = cameras_.Add(u"Orvanta WebCam Halo #2",
                                                           filters::testing::TestCameraAnswer());
    // The name asked for is only the beginning of an installed one, so the whole name has to
    // match.
    EXPECT_FALSE(BindCamera("Orvanta WebCam Halo"));
    {
        std::optional<BoundCamera> bound = BindCamera("ORVANTA webcam halo #2");
        ASSERT_TRUE(bound);
        EXPECT_TRUE(bound->properties);
        // One live filter while the binding exists and none after the block: the binding owns the
        // filter.
        EXPECT_EQ(halo.liveFilters, 1);
    }
    EXPECT_EQ(halo.liveFilters, 0) << "released with the binding";
    halo.bindFails = true;
    EXPECT_FALSE(BindCamera("Orvanta WebCam Halo #2"));
    halo.bindFails = false;
    // Binding itself works again here, but the filter offers no property set; the count below
    // shows that it is released on this path too.
    halo.offered.propertySet = false;
    EXPECT_FALSE(BindCamera("Orvanta WebCam Halo #2")) << "a filter without the property interface";
    EXPECT_EQ(halo.liveFilters, 0);
}

TEST_F(WizardFilterTest, FlickerTravelsAsTheCustomRequest)
{
    filters::testing::SimulatedCamera &halo = cameras_.Add(u"Halo", filters::testing::TestCameraAnswer());
    std::optional<BoundCamera> bound = BindCamera("Halo");
    ASSERT_TRUE(bound);
    ASSERT_TRUE(SetFlicker(bound->properties.get(), 2));
    // Starts at a value the camera was not given, so the 2 below must come from the read.
    LONG mode = -1;
    ASSERT_TRUE(GetFlicker(bound->properties.get(), mode));
    EXPECT_EQ(mode, 2);

    const std::vector<filters::testing::SentRequest> sent = halo.Sent();
    ASSERT_EQ(sent.size(), 2u);
    for (size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(sent[i].data.size(), 1136u);
        ULONG id = 0, flags = 0;
        LONG value = 0;
        // The 16-byte set identifier comes first, then the id at 16 and the flags at 20; the mode
        // is at 28.
        std::memcpy(&id, sent[i].data.data() + 16, 4);
        std::memcpy(&flags, sent[i].data.data() + 20, 4);
        std::memcpy(&value, sent[i].data.data() + 28, 4);
        EXPECT_EQ(id, 5u);
        // The set request went first with flag 2 and mode 2, the get request second with flag 1
        // and value 0.
        EXPECT_EQ(flags, i == 0 ? 2u : 1u);
        EXPECT_EQ(value, i == 0 ? 2 : 0);
    }
    halo.failing = STATUS_UNSUCCESSFUL;
    EXPECT_FALSE(GetFlicker(bound->properties.get(), mode));
    EXPECT_FALSE(SetFlicker(bound->properties.get(), 1));
    EXPECT_FALSE(SetFlicker(nullptr, 1));
}

} // namespace
} // namespace wizard
