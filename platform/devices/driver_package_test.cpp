#include "platform/devices/driver_package.h"

#include <gtest/gtest.h>

#include "platform/devices/installation.h"

namespace devices {
namespace {

// The text also varies the form on purpose of coverage: blanks around '=', a heading in lower
// case, "Yes" with a capital, a blank after the co-installer's comma, the largest 32-bit number
// and an empty value.
constexpr const char *Camera = R"(; the camera's package
[Version]
Class = Image
ClassGuid={6BDD1FC6-810F-11D0-BEC7-08002BE2092F}

[Device]
HardwareId=USB\VID_F1C7&PID_401A
HardwareId=USB\VID_F1C7
Description=Orvanta WebCam Halo
Manufacturer=Orvanta Labs
Service=RvcamVd
Interface={65E8773D-8F56-11D0-A3B9-00A0C9223196}
CoInstaller=RvcamPn.dll, CoInstallerEntryPoint
Restart=Yes
[Services]
RvcamVd=System32\DRIVERS\RvcamVd.sys
RVCAM_CDI=System32\DRIVERS\RvcamCd.sys
[DriverKey]
RvHalServiceName=RVCAM_CDI
Flag=dword:4294967295
Empty=
[driversubkeys]
Events\LaunchApp
[MachineKeys]
SOFTWARE\Orvanta Tech\Web Cameras\RV2040B
[SystemFolders]
twain_32\Orvanta\RV2040B
)";

TEST(DriverPackageTest, APackageGivesEverySectionInOrder)
{
    PackageError error;
    const auto package = ParseDriverPackage(Camera, &error);
    // Stops the test here on a refusal, as the lines below dereference the package; the message
    // gives the parser's line and reason.
    ASSERT_TRUE(package) << error.line << ": " << error.reason;
    EXPECT_EQ(package->className, "Image");
    EXPECT_EQ(GuidText(package->classGuid), "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}");
    EXPECT_EQ(package->hardwareIds, (std::vector<std::string>{"USB\\VID_F1C7&PID_401A", "USB\\VID_F1C7"}));
    EXPECT_EQ(package->description, "Orvanta WebCam Halo");
    EXPECT_EQ(package->service, "RvcamVd");
    ASSERT_EQ(package->interfaces.size(), 1u);
    ASSERT_EQ(package->coInstallers.size(), 1u);
    EXPECT_EQ(package->coInstallers[0].module, "RvcamPn.dll");
    EXPECT_EQ(package->coInstallers[0].entry, "CoInstallerEntryPoint");
    EXPECT_TRUE(package->restart);
    ASSERT_EQ(package->services.size(), 2u);
    EXPECT_EQ(package->services[1].second, "System32\\DRIVERS\\RvcamCd.sys");
    ASSERT_EQ(package->driverValues.size(), 3u);
    EXPECT_EQ(package->driverValues[0].text, "RVCAM_CDI");
    EXPECT_TRUE(package->driverValues[1].isDword);
    // 4294967295 is 0xFFFFFFFF, the top of the range; the table below has the next number up,
    // which must fail.
    EXPECT_EQ(package->driverValues[1].number, 0xFFFFFFFFu);
    EXPECT_EQ(package->driverValues[2].text, "");
    EXPECT_EQ(package->driverSubkeys, (std::vector<std::string>{"Events\\LaunchApp"}));
    EXPECT_EQ(package->machineKeys, (std::vector<std::string>{"SOFTWARE\\Orvanta Tech\\Web Cameras\\RV2040B"}));
    EXPECT_EQ(package->systemFolders, (std::vector<std::string>{"twain_32\\Orvanta\\RV2040B"}));
}

TEST(DriverPackageTest, AnyBadLineRefusesThePackage)
{
    const std::string head = "[Version]\nClass=Image\nClassGuid={6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\n"
                             "[Device]\nHardwareId=USB\\VID_F1C7\nDescription=Cam\n";
    // The head must pass alone, so that each refusal of a longer text below comes from what was
    // added to it.
    ASSERT_TRUE(ParseDriverPackage(head));
    const struct {
        std::string text;
        int line;
    } cases[] = {
        {head + "[Strings]\n", 7},
        {head + "[Device\n", 7},
        {head + "Colour=red\n", 7},
        {head + "no equals sign\n", 7},
        {head + "Interface={not a guid}\n", 7},
        {head + "CoInstaller=RvcamPn.dll\n", 7},
        {head + "CoInstaller=..\\..\\evil.dll,Entry\n", 7},
        {head + "CoInstaller=C:/evil.dll,Entry\n", 7},
        {head + "Restart=later\n", 7},
        {head + "[Services]\n..=x.sys\n", 8},
        {head + "[DriverKey]\nFlag=dword:12x\n", 8},
        {head + "[DriverKey]\nFlag=dword:4294967296\n", 8},
        {head + "[DriverKey]\nA\\B=x\n", 8},
        {head + "[DriverSubkeys]\nEvents\\..\\..\\Enum\n", 8},
        {head + "[DriverSubkeys]\nEvents\\\\LaunchApp\n", 8},
        {head + "[MachineKeys]\nSOFTWARE\\..\\..\\SAM\n", 8},
        {head + "[SystemFolders]\ntwain_32\\..\\..\n", 8},
        {head + "[SystemFolders]\ntwain_32/../../etc\n", 8},
        {head + "[SystemFolders]\nC:\\twain_32\n", 8},
        {head + "Description=" + std::string(1100, 'x') + "\n", 7},
        {"Class=Image\n", 1},
        {"[Version]\nClass=Image\n[Device]\nHardwareId=USB\nDescription=Cam\n", 0},
        {"[Version]\nClass=Image\nClassGuid={6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\n", 0},
    };
    for (const auto &c : cases) {
        PackageError error;
        EXPECT_FALSE(ParseDriverPackage(c.text, &error)) << c.text;
        // Comparing the line as well catches a text refused at some other place than the one the
        // case is about.
        EXPECT_EQ(error.line, c.line) << c.text << error.reason;
    }
}

} // namespace
} // namespace devices
