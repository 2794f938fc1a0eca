/*
 * Checks the caption lookup against real files in a temporary folder, and the path rules against a
 * table of folders and names. The lookup tests write a small localisation file, then ask for
 * captions by index, both through PageText and through the C entry point. The path test needs no
 * files, since those functions only work on strings.
 */
#include "camera/pages/page_text.h"

#include "platform/forms/testing.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pages {
namespace {

// The file is closed when f goes out of scope on return, so the bytes are on disk before a test
// reads them.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// The indexes cover both ends of the table, the first one past it, and 4000000000, which would
// turn negative and pass a signed comparison with 26.
TEST(PageText, WithoutAFileEveryCaptionIsEnglish)
{
    const struct {
        unsigned index;
        const char *key;
        const char *english;
    } cases[] = {
        {0, "LOC_ID_DeviceSettings", "Device Settings"},
        {3, "LOC_ID_SetDefault", "Set Default"},
        {12, "LOC_ID_BacklightCompensation", "Backlight Comp"},
        {22, "LOC_ID_STR_ANTIFLICKER", "Anti Flicker"},
        {25, "LOC_ID_OUTDOOR", "Outdoor"},
        {26, "LOC_ID_NULL", "NULL"},
        {4000000000u, "LOC_ID_NULL", "NULL"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PageTextKey(c.index), c.key);
        EXPECT_EQ(PageText(QString(), c.index), c.english);
        // A path to a missing file must give the same result as no path at all.
        EXPECT_EQ(PageText("/nonexistent/x.loc", c.index), c.english);
    }
}

TEST(PageText, AFileChangesOnlyTheKeysItSets)
{
    QTemporaryDir dir;
    // LOC_ID_Contrast is set only in another section, so index 5 must keep its default. The bytes
    // e9 and 80 are an e acute and the euro sign in the ANSI code page.
    const QString path = WriteFile(dir, "pages.loc",
                                   "[OTHER]\r\nLOC_ID_Contrast=Wrong\r\n"
                                   "[LOCALIZE_STR]\r\nLOC_ID_Hue=Farbton\r\n"
                                   "LOC_ID_Gamma=Gamma \xe9\x80\r\n");
    EXPECT_EQ(PageText(path, 6), "Farbton");
    EXPECT_EQ(PageText(path, 5), "Contrast");
    EXPECT_EQ(PageText(path, 9), QString::fromUtf8("Gamma \u00e9\u20ac")); // ANSI text
    char buffer[PageTextMax + 1];
    ASSERT_EQ(GetLocalizedPageText(path.toLocal8Bit().constData(), 9, buffer), 1);
    // The C entry point returns the file's own bytes: the text went from ANSI to Unicode and back
    // unchanged.
    EXPECT_STREQ(buffer, "Gamma \xe9\x80");
    EXPECT_EQ(GetLocalizedPageText(nullptr, 9, buffer), 0);
    EXPECT_EQ(GetLocalizedPageText("x", 9, nullptr), 0);
}

TEST(PageText, AValueLongerThanACaptionGivesTheDefault)
{
    QTemporaryDir dir;
    // Hue gets exactly 255 characters, the longest caption allowed, and Zoom one more, so the two
    // lie on either side of the limit.
    const QByteArray full(PageTextMax, 'a');
    const QString path = WriteFile(dir, "long.loc",
                                   "[LOCALIZE_STR]\r\nLOC_ID_Hue=" + full + "\r\nLOC_ID_Zoom=" + full + "b\r\n");
    EXPECT_EQ(PageText(path, 6), QString::fromLatin1(full));
    EXPECT_EQ(PageText(path, 18), "Zoom");
}

TEST(PageText, EachLibraryFindsItsFileByItsRule)
{
    // The folder alone has 256 characters and would fit in 259; joining "/twain.loc" makes 266,
    // and "/x.loc" 262, so both results are refused for the length of the whole path.
    const QString longFolder = "/" + QString(255, QChar('f'));
    const struct {
        QString got;
        QString expected;
    } cases[] = {
        {DialogLocalizationPath("C:\\WINDOWS\\SYSTEM32", "twain.loc"), "C:\\WINDOWS\\SYSTEM32\\twain.loc"},
        {DialogLocalizationPath("/sys", "twain.loc"), "/sys/twain.loc"},
        {DialogLocalizationPath("/sys/", "twain.loc"), "/sys/twain.loc"},
        {DialogLocalizationPath("/sys", "../etc/passwd"), ""},
        {DialogLocalizationPath("/sys", "sub/twain.loc"), ""},
        {DialogLocalizationPath("/sys", "sub\\twain.loc"), ""},
        {DialogLocalizationPath("/sys", "a..b"), ""},
        {DialogLocalizationPath("/sys", ""), ""},
        {DialogLocalizationPath("", "twain.loc"), ""},
        {DialogLocalizationPath(longFolder, "twain.loc"), ""}, // too long: never cut
        {FilterPagesLocalizationPath("C:\\WINDOWS\\SYSTEM"), "C:\\WINDOWS\\SYSTEM\\kn680vex.LOC"},
        {ModuleLocalizationPath("/opt/cam/RvcamVx.so"), "/opt/cam/RvcamVx.loc"},
        {ModuleLocalizationPath("/opt/cam.d/RvcamVx"), "/opt/cam.d/RvcamVx.loc"},
        {ModuleLocalizationPath("C:\\cam.d\\RvcamVx.DLL"), "C:\\cam.d\\RvcamVx.loc"},
        {ModuleLocalizationPath(longFolder + "/x.so"), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.expected);
}

} // namespace
} // namespace pages
