/*
 * Tests the registry routines against a test machine's registry, mostly calling the NT and 9x
 * forms side by side on the same values. Values are planted or inspected directly in the machine's
 * store, while the routines under test go through the platform's registry calls. Tests of the
 * family choice set the reported version first, and the fixture puts it back. The fixture also
 * checks at the end of each test that no key was left open.
 */
#include "camera/common/registry_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/testing/kernel_test.h"
#include "platform/registry/value.h"
#include "platform/win32/registry.h"
#include "platform/win32/version.h"

namespace rvcam::common {
namespace {

// The same key in two notations: this is the path given to the routines, with its closing
// backslash, and the next is the path in the machine's store, without it.
constexpr const char *CameraKey = "Software\\Orvanta Tech\\Web Cameras\\RV2040B\\";
constexpr const char *StoreKey = "Machine\\Software\\Orvanta Tech\\Web Cameras\\RV2040B";

// Makes the camera's key before each test, so a failed read of a value there means the value is
// missing, not the key.
class RegistryValuesTest : public kernel::testing::KernelTest {
protected:
    RegistryValuesTest() { EXPECT_EQ(machine().Registry().CreateKey(StoreKey), registry::Status::Ok); }
    ~RegistryValuesTest() override
    {
        // Put back here for every test, so a 9x version set by one cannot reach the next, even if
        // that test ended early.
        win32::SetOsVersion({});
        EXPECT_EQ(win32::RegistryLedger::OpenKeys(), 0u) << "a key was left open";
    }

    // The assertion leaves only this helper; the calling test goes on with the failure recorded.
    void Set(const char *name, registry::Value value)
    {
        ASSERT_EQ(machine().Registry().SetValue(StoreKey, name, std::move(value)), registry::Status::Ok);
    }

    std::optional<registry::Value> Stored(const char *name) { return machine().Registry().value(StoreKey, name); }
};

TEST_F(RegistryValuesTest, FamilyAndBuildComeFromTheVersionWord)
{
    // The 9x cases lie on both sides of the major version limit: 4 gives build 0, and 3 gives the
    // bits as stored.
    const struct {
        win32::OsVersion version;
        int nt;
        int build;
    } cases[] = {
        {win32::OsVersion::Nt(5, 1, 2600), 1, 2600},
        {win32::OsVersion::Windows9x(4, 10, 1998), 0, 0},
        {win32::OsVersion::Windows9x(3, 10, 0x1234), 0, 0x1234},
    };
    for (const auto &c : cases) {
        win32::SetOsVersion(c.version);
        // A starting value that no case expects, so a build that was never written shows up.
        int build = -5;
        EXPECT_EQ(IsWindowsNT(&build), c.nt);
        EXPECT_EQ(build, c.build);
    }
}

TEST_F(RegistryValuesTest, NumbersAreTheValuesFirstFourBytesInBothForms)
{
    // Read back below as "snapshot", which shows that value names match without regard to case.
    Set("SnapShot", registry::Value::Dword(2));
    // Reads as -2. A stored -1 would look the same as a failed read and prove nothing.
    Set("Negative", registry::Value::Dword(0xFFFFFFFE));
    const uint8_t six[] = {1, 0, 0, 0, 9, 9};
    Set("Long", registry::Value::Binary(six));
    const uint8_t two[] = {1, 0};
    Set("Short", registry::Value::Binary(two));
    const struct {
        const char *subKey;
        const char *name;
        int value;
    } cases[] = {
        {CameraKey, "snapshot", 2}, {CameraKey, "Negative", -2}, {CameraKey, "Long", 1},
        {CameraKey, "Short", -1},   {CameraKey, "Missing", -1},  {"Software\\Nobody", "SnapShot", -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ReadHklmDwordNT(c.subKey, c.name), c.value) << c.name;
        EXPECT_EQ(ReadHklmDwordWin9x(c.subKey, c.name), c.value) << c.name;
        EXPECT_EQ(ReadHklmDword(c.subKey, c.name), c.value) << c.name;
    }
}

TEST_F(RegistryValuesTest, StringReadsAreBoundedByTheirFormsFieldAndTerminated)
{
    Set("Name", registry::Value::String(u"Halo"));
    // Four bytes, none of them zero, so the 9x form reads them as a text of length 4 while the NT
    // form refuses the type.
    Set("Number", registry::Value::Dword(0x41424344));
    // The lengths sit on both sides of each limit: 127 and 259 characters fill 128 and 260 bytes
    // with the terminator, and one character more no longer fits.
    Set("Fits127", registry::Value::String(std::u16string(127, u'a')));
    Set("Over127", registry::Value::String(std::u16string(128, u'a')));
    Set("Fits259", registry::Value::String(std::u16string(259, u'b')));
    Set("Over259", registry::Value::String(std::u16string(260, u'b')));
    const struct {
        const char *subKey;
        const char *name;
        int nt;
        int win9x;
        size_t length; // of the text read, when it was read
    } cases[] = {
        {CameraKey, "Name", 1, 1, 4},      {CameraKey, "Number", 0, 1, 4}, // 9x reads any type
        {CameraKey, "Fits127", 1, 1, 127}, {CameraKey, "Over127", 0, 1, 128}, {CameraKey, "Fits259", 0, 1, 259},
        {CameraKey, "Over259", 0, -1, 0},  {CameraKey, "Missing", 0, 0, 0},   {"Software\\Nobody", "Name", -1, 0, 0},
    };
    for (const auto &c : cases) {
        for (const bool nt : {true, false}) {
            // Larger than both fields, so a write past either one lands inside this array, where
            // the loop below can see it.
            char buffer[300];
            std::memset(buffer, 'Z', sizeof(buffer));
            const int result = nt ? ReadHklmStringNT(c.subKey, c.name, buffer)
                                  : ReadHklmStringWin9x(c.subKey, c.name, buffer);
            EXPECT_EQ(result, nt ? c.nt : c.win9x) << c.name << (nt ? " NT" : " 9x");
            const size_t field = nt ? NtStringBuffer : Win9xStringBuffer;
            if (result == 1) {
                EXPECT_EQ(std::strlen(buffer), c.length) << c.name;
            }
            // Runs for failed reads too: a value that is refused must not spill over either.
            for (size_t i = field; i < sizeof(buffer); ++i)
                ASSERT_EQ(buffer[i], 'Z') << c.name << ": written past the field at " << i;
        }
    }
    // Exactly the size the NT form may fill, with nothing to spare.
    char buffer[NtStringBuffer];
    ASSERT_EQ(ReadHklmStringNT(CameraKey, "Name", buffer), 1);
    EXPECT_STREQ(buffer, "Halo");
}

TEST_F(RegistryValuesTest, WritesKeepOrLeaveOutTheTerminatorByForm)
{
    // The key does not exist yet, so these writes also show that it is made.
    EXPECT_EQ(WriteHklmStringNT("Software\\New\\Key", "WithNul", "Halo"), 1);
    EXPECT_EQ(WriteHklmStringWin9x("Software\\New\\Key", "WithoutNul", "Halo"), 1);
    const auto withNul = machine().Registry().value("Machine\\Software\\New\\Key", "WithNul");
    const auto withoutNul = machine().Registry().value("Machine\\Software\\New\\Key", "WithoutNul");
    ASSERT_TRUE(withNul && withoutNul);
    EXPECT_EQ(withNul->type, registry::RegSz);
    // The store holds two bytes for each character: "Halo" with its terminator is 5 characters or
    // 10 bytes, and without it 4 characters or 8 bytes.
    EXPECT_EQ(withNul->data.size(), 10u);
    EXPECT_EQ(withoutNul->type, registry::RegSz);
    EXPECT_EQ(withoutNul->data.size(), 8u);

    // Either way the readers give a terminated text.
    char buffer[Win9xStringBuffer];
    EXPECT_EQ(ReadHklmStringNT("Software\\New\\Key", "WithoutNul", buffer), 1);
    EXPECT_STREQ(buffer, "Halo");

    win32::SetOsVersion(win32::OsVersion::Windows9x(4, 10, 1998));
    WriteHklmString(CameraKey, "Family", "9x");
    // Two characters without a terminator take 4 bytes, so the front routine took the 9x form. The
    // 6 bytes further down, for two characters and a terminator, show the NT form.
    EXPECT_EQ(Stored("Family")->data.size(), 4u);
    EXPECT_EQ(ReadHklmString(CameraKey, "Family", buffer), 1);
    win32::SetOsVersion({});
    WriteHklmString(CameraKey, "Family", "NT");
    EXPECT_EQ(Stored("Family")->data.size(), 6u);
    EXPECT_EQ(ReadHklmString(CameraKey, "Family", buffer), 1);
    EXPECT_STREQ(buffer, "NT");
}

TEST_F(RegistryValuesTest, OverlongOrUnprintableNamesAreRefusedUntouched)
{
    // "Software\" has 9 characters, and 247 more make 256, one above the limit.
    const std::string longKey = "Software\\" + std::string(247, 'k');
    const std::string longName(256, 'n');
    const struct {
        const char *subKey;
        const char *name;
    } cases[] = {
        {longKey.c_str(), "Name"}, {CameraKey, longName.c_str()}, {CameraKey, "Bad\nName"}, {CameraKey, "\x01"},
        {nullptr, "Name"},         {CameraKey, nullptr},
    };
    for (const auto &c : cases) {
        char buffer[Win9xStringBuffer];
        EXPECT_EQ(ReadHklmDwordNT(c.subKey, c.name), -1);
        EXPECT_EQ(ReadHklmDwordWin9x(c.subKey, c.name), -1);
        EXPECT_EQ(ReadHklmStringNT(c.subKey, c.name, buffer), -1);
        EXPECT_EQ(ReadHklmStringWin9x(c.subKey, c.name, buffer), -1);
        EXPECT_EQ(WriteHklmStringNT(c.subKey, c.name, "x"), -1);
        EXPECT_EQ(WriteHklmStringWin9x(c.subKey, c.name, "x"), -1);
    }
    // The key was made empty, so a single name here would mean that a refused write had gone
    // through.
    EXPECT_EQ(machine().Registry().ValueNames(StoreKey), std::vector<std::string>{});
    EXPECT_FALSE(machine().Registry().KeyExists("Machine\\" + longKey));
    // Guards the test itself: were the path shortened to 255 characters or fewer, its case would
    // no longer test the limit.
    EXPECT_EQ(longKey.size(), 256u);
}

} // namespace
} // namespace rvcam::common
