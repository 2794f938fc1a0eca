/*
 * Checks the number, FourCC and short-name rules by direct calls, then loads whole profiles
 * through the fixture's MakeControl. Those tests install a camera, set DriverStatus and edit the
 * profile entries, keyed "SECTION/KEY", before MakeControl, since the values are read while the
 * control is made. Results are then read from the control's fields or from the texts it produces.
 */
#include "camera/twain/profile.h"

#include <gtest/gtest.h>

#include "camera/twain/download.h"
#include "camera/twain/testing/twain_test.h"
#include "camera/twain/texts.h"

namespace twain {
namespace {

TEST(ProfileRules, NumbersFollowTheDecimalReadingRule)
{
    // Leading blanks and tabs are skipped, one sign is taken, and reading stops at the first other
    // character. "- 5" is 0 because a blank follows the sign. Values beyond 32 bits stop at the
    // limits; the lowest is written as a subtraction because 2147483648 does not fit an int.
    const struct {
        const char *text;
        int value;
    } cases[] = {{"352", 352},
                 {"  -14x", -14},
                 {"+7", 7},
                 {"\t12 3", 12},
                 {"abc", 0},
                 {"", 0},
                 {"- 5", 0},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const auto &c : cases)
        EXPECT_EQ(ProfileNumber(c.text), c.value) << c.text;
}

TEST(ProfileRules, FourCcPacksTheFirstCharacterLowest)
{
    // The bytes are 'I' 0x49, '4' 0x34, '2' 0x32 and '0' 0x30, with the first in the lowest place.
    EXPECT_EQ(FourCcValue("I420"), 0x30323449u);
    // Characters after the fourth are ignored.
    EXPECT_EQ(FourCcValue("YUY2extra"), 0x32595559u);
    // A shorter text leaves the upper bytes zero.
    EXPECT_EQ(FourCcValue("AB"), 0x4241u);
}

TEST(ProfileRules, ShortNamesNeedTheirKindsExactExtension)
{
    const struct {
        const char *name;
        int kind;
        bool valid;
    } cases[] = {
        {"PIC0001.JPG", 18, true}, {"pic0001.jpg", 20, true},  {"MOV0001.AVI", 17, true},    {"SND0001.WAV", 22, true},
        {"RAW0001.RAW", 21, true}, {"X.AVI", 17, true},        {"X.EXE", 17, false},         {"X.AVI.EXE", 17, false},
        {"..\\X.AVI", 17, false},  {"A\\B.AVI", 17, false},    {"NINECHARS.AVI", 17, false}, {".AVI", 17, false},
        {"A B.JPG", 18, false},    {"PIC0001.JPG", 23, false}, {"C:X.AVI", 17, false},
    };
    for (const auto &c : cases) {
        const char *extension = ExtensionOfKind(c.kind);
        // The null test must come first: to IsShortFileName a null extension means that any
        // extension will do, so a kind without one would otherwise be accepted.
        EXPECT_EQ(extension != nullptr && IsShortFileName(c.name, 16, extension), c.valid) << c.name;
    }
    // All 16 bytes are filled and none is a terminator, so only the size argument bounds the read.
    const char unterminated[16] = {'A', 'A', 'A', 'A', 'A', 'A', '.', 'A', 'V', 'I', 'A', 'A', 'A', 'A', 'A', 'A'};
    EXPECT_FALSE(IsShortFileName(unterminated, sizeof unterminated, "AVI"));
}

TEST(ProfileRules, ShortNamesOfAnyKindTakeAnyShortExtensionOrNone)
{
    // The base takes at most eight characters and the extension at most three. A dot with nothing
    // after it is accepted, a second dot is not.
    const struct {
        const char *name;
        bool valid;
    } cases[] = {
        {"NOTES.TXT", true},  {"README", true}, {"LOG.1", true},      {"A.", true},         {"PIC0100.JPG", true},
        {"DATA.TEXT", false}, {"A.B.C", false}, {"..\\X.TXT", false}, {"A/B.TXT", false},   {"C:X.TXT", false},
        {".TXT", false},      {"", false},      {"A B.TXT", false},   {"NINECHARS", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsShortFileName(c.name, 16, nullptr), c.valid) << c.name;
}

using ProfileTest = testing::TwainTest;

TEST_F(ProfileTest, RequiredValuesThatAreMissingNullOrTooLongFailTheCreation)
{
    InstallCamera("Orvanta WebCam Halo");
    SetDword("DriverStatus", 3);
    const struct {
        const char *key;
        std::string value;
    } cases[] = {{"USB_CAMERA/DEVICE_NAME", "NULL"},  {"USB_CAMERA/DEVICE_NAME", "NULLCam"},
                 {"USB_CAMERA/DEVICE_NAME", ""},      {"TWAIN_DS/PRODNAME", std::string(128, 'P')},
                 {"REGISTRY_ENTRY/KEY_NAME_HDR", ""}, {"VIDEO_FORMAT/HEIGHT", ""}};
    // One value is spoiled at a time and then put back, so a failure can be traced to that key
    // alone.
    for (const auto &c : cases) {
        const std::string kept = profile[c.key];
        profile[c.key] = c.value;
        EXPECT_EQ(MakeControl(), nullptr) << c.key << "=" << c.value;
        profile[c.key] = kept;
    }
    // With everything restored the creation succeeds, which shows that the nulls above came from
    // the spoiled values.
    EXPECT_NE(MakeControl(), nullptr);
    EXPECT_EQ(control->fourCc, 0x30323449u);
    EXPECT_EQ(control->snapWidth, 640);
    EXPECT_EQ(control->snapHeight, 480);
    EXPECT_EQ(control->clipWidth, 1);
}

TEST_F(ProfileTest, NamedFilesStayBesideTheModuleOrInTheDriverFolder)
{
    InstallCamera("Orvanta WebCam Halo");
    SetDword("DriverStatus", 3);
    // The second row has a usable logo name but an empty LOGO_PT_Y, which is enough to drop the
    // bitmap. In the last row the still's subfolder has no drive, so it is not treated as a full
    // path, and the logo's full path gets no such treatment either.
    const struct {
        const char *fileName;
        const char *logo;
        const char *logoY;
        const char *rawFile;
        const char *logoBitmap;
    } cases[] = {
        // The still the driver writes, in its folder of this machine.
        {"C:\\WIN\\twain_32\\x\\SnapRaw.dat", "logo.bmp", "4", "C:\\WINDOWS\\twain_32\\Orvanta\\RV2040B\\SnapRaw.dat",
         "C:\\TWAIN_32\\RVCAM\\logo.bmp"},
        {"SnapRaw.dat", "logo.bmp", "", "C:\\TWAIN_32\\RVCAM\\SnapRaw.dat", ""},
        {"..\\..\\boot.ini", "..\\evil.bmp", "4", "", ""},
        {"sub\\SnapRaw.dat", "C:\\other\\logo.bmp", "4", "", ""},
    };
    // FILE_NAME would not be read without a MODE.
    profile["RAW_DATA/MODE"] = "1";
    profile["COMPANY_LOGO/LOGO_PT_X"] = "3";
    for (const auto &c : cases) {
        profile["RAW_DATA/FILE_NAME"] = c.fileName;
        profile["COMPANY_LOGO/LOGO_BMP_FILE"] = c.logo;
        profile["COMPANY_LOGO/LOGO_PT_Y"] = c.logoY;
        ASSERT_NE(MakeControl(), nullptr);
        EXPECT_STREQ(control->rawFile, c.rawFile) << c.fileName;
        EXPECT_STREQ(control->logoBitmap, c.logoBitmap) << c.logo;
        Destroy();
    }
}

TEST_F(ProfileTest, TextsComeFromTheLocalisationFileOrTheirEnglishDefaults)
{
    InstallCamera("Orvanta WebCam Halo");
    SetDword("DriverStatus", 3);
    // The 300-character caption is too long, so the button gets its default "Exit" and not a cut
    // text.
    WriteLocalization("ID_LOC_BTN_SNAPSHOT=Foto\nID_LOC_BTN_EXIT=" + std::string(300, 'E') + "\n");
    ASSERT_NE(MakeControl(), nullptr);
    EXPECT_EQ(outside.captions, (std::vector<std::string>{"Foto", "Coloring", "Transfer", "TransferAll", "Exit"}));
    char text[LocalizedSize];
    EXPECT_EQ(LoadLocalizedText(control, 7, text, 0), 1);
    EXPECT_STREQ(text, " ");
    EXPECT_EQ(LoadLocalizedText(nullptr, 1, text, 0), 0);
    EXPECT_EQ(LoadLocalizedText(control, 1, nullptr, 0), 0);
}

TEST_F(ProfileTest, ThumbnailTooltipsFormatTheirKindsSize)
{
    InstallCamera("Orvanta WebCam Halo");
    SetDword("DriverStatus", 3);
    // The burst size is read at creation, so it is set here; the loop can change clipWidth later
    // because the text is made anew on each call.
    profile["USB_CAMERA/BURST_WIDTH"] = "320";
    profile["USB_CAMERA/BURST_HEIGHT"] = "240";
    ASSERT_NE(MakeControl(), nullptr);
    control->tooltipIndex = 2;
    control->tooltipTotal = 5;
    // Kind 12 has two texts, chosen by the clip width: 352 gives 352 X 288 and 320 gives 160 X
    // 120. Kind 18 has none and yields a single blank.
    const struct {
        int kind;
        int clipWidth;
        const char *text;
    } cases[] = {
        {10, 1, "PC Cam. img. 640 X 480, 2/5"},     {11, 1, "DSC img. 1024 X 768, 2/5"},
        {12, 352, "Video Clip img. 352 X 288,2/5"}, {12, 320, "Video Clip img. 160 X 120, 2/5"},
        {13, 1, "Burst img. 320 X 240, 2/5"},       {14, 1, "Lo-Res. DSC img. 640 X 480, 2/5"},
        {15, 1, "XGA DSC img. 1024 X 768, 2/5"},    {16, 1, "SXGA DSC img. 1280 X 960, 2/5"},
        {17, 1, "2.1M DSC img. 1600 X 1200, 2/5"},  {18, 1, " "},
    };
    for (const auto &c : cases) {
        control->clipWidth = c.clipWidth;
        char text[LocalizedSize];
        LoadLocalizedText(control, 9, text, c.kind);
        EXPECT_STREQ(text, c.text) << c.kind;
    }
}

} // namespace
} // namespace twain
