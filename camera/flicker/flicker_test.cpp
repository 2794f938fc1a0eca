/*
 * Checks RunFlickerSetup by what it leaves behind: the return code, the text of KNFLICK.LOG and
 * the flicker value under two registry keys. The fixture reads log and values from the test
 * machine, and its tests either set the default language first or rely on English (United States).
 * Replacement registry functions make opening, creating or writing a key fail. The searches of the
 * two frequency tables are tested alone, without the fixture.
 */
#include "camera/flicker/flicker.h"

#include <gtest/gtest.h>

#include "platform/registry/value.h"
#include "platform/win32/language.h"
#include "platform/win32/testing/disk.h"

namespace rvflicker {
namespace {

using namespace win32;

class FlickerTest : public win32::testing::UserModeTest {
protected:
    // The language outlives a test: TheCamerasOwnValueIsKept sets none and expects default mode 1,
    // which a leftover 0x0407 would turn into 0.
    ~FlickerTest() override { SetUserDefaultLangID(LANG_ENGLISH_US); }

    std::string Log() { return win32::testing::Disk::Read(disk_.windows / "KNFLICK.LOG"); }

    // Empty when the value is absent and also when AsDword finds no number in it.
    std::optional<uint32_t> Flicker(const char *key)
    {
        const auto v = machine().Registry().value(std::string("Machine\\") + key, FlickerValue);
        return v ? v->AsDword() : std::nullopt;
    }
};

TEST_F(FlickerTest, TheLanguageChoosesTheModeAndTheLogSaysHow)
{
    // The log splits the identifier: the low ten bits are the primary language, the rest the
    // sublanguage, so 0x4C0A gives 0a and 0x4C0A >> 10 = 0x13. 0x0411 is in neither table, so its
    // log has no table line and the mode is 1.
    const struct {
        LANGID language;
        const char *log;
        uint32_t mode;
    } cases[] = {
        {0x0409,
         "System default codepage: 0409[1033].\r\nPrimary_Lang: 09. Sub_language:01\r\n"
         "Current system is found in 60Mhz list. LangID=0409 , 60Mhz_Index=0\r\n",
         1},
        {0x0407,
         "System default codepage: 0407[1031].\r\nPrimary_Lang: 07. Sub_language:01\r\n"
         "Current system is found in 50Mhz list. LangID=0407 , 50Mhz_Index=18\r\n",
         0},
        {0x4C0A,
         "System default codepage: 4c0a[19466].\r\nPrimary_Lang: 0a. Sub_language:13\r\n"
         "Current system is found in 60Mhz list. LangID=4c0a , 60Mhz_Index=6\r\n",
         1},
        {0x0411, "System default codepage: 0411[1041].\r\nPrimary_Lang: 11. Sub_language:01\r\n", 1},
    };
    for (const auto &c : cases) {
        SetUserDefaultLangID(c.language);
        // Setup keeps a value the camera's key already has, so the previous case's mode would
        // otherwise stay.
        machine().Registry().DeleteKey(std::string("Machine\\") + CameraSettingsKey);
        EXPECT_EQ(RunFlickerSetup(), 0) << c.language;
        // Comparing the whole file also shows that a run replaces the log instead of adding to it.
        EXPECT_EQ(Log(), c.log) << c.language;
        EXPECT_EQ(Flicker(FlickerDefaultKey), c.mode) << c.language;
        EXPECT_EQ(Flicker(CameraSettingsKey), c.mode) << c.language;
    }
}

TEST_F(FlickerTest, TheCamerasOwnValueIsKept)
{
    const std::string camera = std::string("Machine\\") + CameraSettingsKey;
    machine().Registry().CreateKey(camera);
    // 0 differs from the default language's mode 1, so a kept value can be told from an
    // overwritten one.
    machine().Registry().SetValue(camera, FlickerValue, registry::Value::Dword(0));
    EXPECT_EQ(RunFlickerSetup(), 0);
    EXPECT_EQ(Flicker(FlickerDefaultKey), 1u);
    EXPECT_EQ(Flicker(CameraSettingsKey), 0u);
}

LONG RefuseOpen(HKEY, LPCSTR, DWORD, REGSAM, PHKEY) { return ERROR_ACCESS_DENIED; }
LONG RefuseCreate(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPVOID, PHKEY, LPDWORD) { return ERROR_ACCESS_DENIED; }
LONG RefuseSet(HKEY, LPCSTR, DWORD, DWORD, const BYTE *, DWORD) { return ERROR_ACCESS_DENIED; }

TEST_F(FlickerTest, FailuresAreLoggedAndEndWithANonZeroCode)
{
    SetUserDefaultLangID(0x0407);
    RegistryCalls noKeys;
    // With both calls refused there is no way to a key handle, and the log names the create as
    // what failed.
    noKeys.open = RefuseOpen;
    noKeys.create = RefuseCreate;
    EXPECT_EQ(RunFlickerSetup(noKeys), 1);
    EXPECT_EQ(Log().substr(Log().find("Current")), "Current system is found in 50Mhz list. LangID=0407 , "
                                                   "50Mhz_Index=18\r\nFail to create key! => Software\\Orvanta "
                                                   "Tech\\Cameras\\RV2040B.\r\n");

    RegistryCalls noWrites;
    noWrites.set = RefuseSet;
    EXPECT_EQ(RunFlickerSetup(noWrites), 1);
    // The message text ends with its own line end, which text mode widens.
    EXPECT_NE(Log().find("Fail to write 50Mhz value, reason=>Access is denied.\r\r\n.\r\n"), std::string::npos);
    // Neither run stored anything: the first got no key, the second had its write refused.
    EXPECT_FALSE(Flicker(FlickerDefaultKey));
}

TEST(FlickerTablesTest, TablesAreSearchedInOrder)
{
    // An index is the position counted from 0; -1 means the language is not in that table.
    EXPECT_EQ(FiftyHertzIndex(0x0809), 0);
    EXPECT_EQ(FiftyHertzIndex(0x1404), 36);
    EXPECT_EQ(SixtyHertzIndex(0x0404), 22);
    EXPECT_EQ(SixtyHertzIndex(0x4C0A), 6);
    EXPECT_EQ(FiftyHertzIndex(0x0409), -1);
    EXPECT_EQ(SixtyHertzIndex(0x0407), -1);
}

} // namespace
} // namespace rvflicker
