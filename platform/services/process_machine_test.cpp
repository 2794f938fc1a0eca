// The process's machine booted from its folder: the hardware described
// there is plugged in the order given, each device installed for a service
// starts with that service's driver, loaded by its name, and the next boot
// finds the same; the folder and the hardware description as read.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/kernel/io_manager.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/registry/store.h"
#include "platform/registry/value.h"
#include "platform/services/service_manager.h"
#include "platform/services/testing/machine_test.h"

namespace services {
namespace {

constexpr const char *Camera = "USB\\VID_F1C7&PID_401A";

class ProcessMachineTest : public testing::MachineTest {
protected:
    // The same pair as the defaults of BootSettings, real time and worker scheduling.
    ProcessMachineTest() : MachineTest({true, kernel::SchedulerMode::Worker}) {}

    // What an installation leaves for a device: its service entry and its
    // instance key naming the service.
    void Install(const std::string &instance, const char *service, const char *image)
    {
        // ProcessMachine::Start reads "Service" to find the driver, and Plug reads "FriendlyName"
        // for the port when its caller gives no name.
        InstallDriverService(service, image);
        const std::string key = "Machine\\System\\CurrentControlSet\\Enum\\" + instance;
        machine().Registry().CreateKey(key);
        machine().Registry().SetValue(key, "Service", registry::Value::String(registry::ToUtf16(service)));
        machine().Registry().SetValue(key, "FriendlyName", registry::Value::String(u"Gate Camera"));
    }

    // Replaces the whole file, unlike ProcessMachine::Describe, which appends. The temporary
    // stream closes at the end of the statement, so the text is on disk before the next boot reads
    // it.
    void Describe(const std::string &text) { std::ofstream(folder_ / "hardware") << text; }
};

TEST_F(ProcessMachineTest, TheDescribedHardwareIsPluggedAndStartedByServiceNameAtEachBoot)
{
    Booted();
    // Only instance 1 is installed; the second camera described below gets instance 2, which has
    // no key and so no service.
    Install(std::string(Camera) + "\\1", "RvcamVd", "RvcamVd");
    // Three lines of one id, the middle one with a model that has no library. Plug numbers only
    // devices it could make, so the expected instances are 1, none and 2.
    Describe(std::string(Camera) + "=RvcamSim\n" + Camera + "=NoSuchModel\n" + "USB\\VID_F1C7&PID_401A=RvcamSim\n");

    // Nothing is installed again between the rounds, so the second passes only if the registry
    // kept its keys and the numbering starts afresh.
    for (int boot = 0; boot < 2; ++boot) {
        ProcessMachine &booted = Reboot();
        const std::vector<BootDevice> &devices = booted.Devices();
        // ASSERT, because the lines below index the list. The device without a model is counted,
        // as Plug records it too.
        ASSERT_EQ(devices.size(), 3u);
        EXPECT_EQ(devices[0].instancePath, std::string(Camera) + "\\1");
        EXPECT_EQ(devices[0].status, STATUS_SUCCESS) << "installed for RvcamVd";
        EXPECT_EQ(devices[1].physicalDevice, nullptr) << "no model, no device";
        EXPECT_EQ(devices[2].instancePath, std::string(Camera) + "\\2") << "numbered in the order plugged";
        EXPECT_EQ(devices[2].status, STATUS_NO_SUCH_DEVICE) << "not installed: no driver takes it";
        EXPECT_NE(win32::ServiceManager::DriverOf("RvcamVd"), nullptr);
        // Plugging at boot passes no friendly name, so the stored one must come through unchanged.
        const auto name = booted.machine().Registry().value(
            "Machine\\System\\CurrentControlSet\\Enum\\" + devices[0].instancePath, "FriendlyName");
        EXPECT_EQ(name, registry::Value::String(u"Gate Camera")) << "the installation's name stays";
    }
}

TEST_F(ProcessMachineTest, AServiceThatIsNotInstalledOrHasNoImageStartsNoDriver)
{
    // "Missing" has a service entry whose image does not exist, while "NotInstalled" has no entry.
    // The first fails when the service is opened, the second when it is started, and Driver
    // reports both with the same status.
    Install(std::string(Camera) + "\\1", "Missing", "NoSuchDriver");
    // Starts as success, so the first check proves that Driver wrote the status.
    NTSTATUS status = STATUS_SUCCESS;
    EXPECT_EQ(processMachine().Driver("NotInstalled", status), nullptr);
    EXPECT_EQ(status, STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(processMachine().Driver("Missing", status), nullptr);
    EXPECT_EQ(status, STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(ProcessMachineTest, AnotherFolderIsRefusedWhileOneRuns)
{
    Booted();
    std::string why;
    EXPECT_EQ(ProcessMachine::Boot(folder_, {}, why), &processMachine()) << "the same folder is the same machine";
    // Refused before StartUp runs, so the folder "other" is not created.
    EXPECT_EQ(ProcessMachine::Boot(folder_ / "other", {}, why), nullptr);
    EXPECT_NE(why.find("runs in this program"), std::string::npos) << why;
}

// The rows follow the order of precedence: a named folder wins, an empty name counts as none, and
// SYSTEM32 counts only directly under WINDOWS.
TEST(MachineFolderTest, TheVariableThenTheSystemFolderThenBesideTheProgram)
{
    const struct {
        const char *program;
        const char *named;
        const char *folder;
    } cases[] = {
        {"/opt/calvane", "/srv/machine", "/srv/machine"},    {"/srv/m/WINDOWS/SYSTEM32", nullptr, "/srv/m"},
        {"/srv/m/WINDOWS/SYSTEM32", "", "/srv/m"},           {"/opt/calvane", nullptr, "/opt/calvane/machine"},
        {"/opt/SYSTEM32", nullptr, "/opt/SYSTEM32/machine"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MachineFolder(c.program, c.named), c.folder) << c.program;
}

TEST(HardwareTest, LinesWithoutAnIdOrAModelAreSkipped)
{
    // Of the six lines, the note and the blank one have no "=", one lacks its id and one its
    // model. The two left also show that blanks around "=" and a "\r" are trimmed.
    const std::vector<HardwareLine> lines = ParseHardware(
        "USB\\VID_F1C7&PID_401A = RvcamSim\r\n# a note\n=RvcamSim\nUSB\\X=\n\nUSB\\Y=Model\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].hardwareId, "USB\\VID_F1C7&PID_401A");
    EXPECT_EQ(lines[0].model, "RvcamSim");
    EXPECT_EQ(lines[1].hardwareId, "USB\\Y");
}

} // namespace
} // namespace services
