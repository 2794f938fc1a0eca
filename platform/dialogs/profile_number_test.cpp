/*
 * Checks the number rule on plain texts, then through a small profile file written to a temporary
 * directory.
 */
#include "platform/dialogs/profile_number.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dialogs {
namespace {

// A blank after the sign ends the number before any digit, so "- 5" gives 0, and "0x10" stops at
// the x.
TEST(ProfileNumber, ReadsByTheAtoiRule)
{
    const struct {
        const char *text;
        int number;
    } cases[] = {
        {"42", 42},
        {"  -17", -17},
        {"+8", 8},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"0x10", 0},
        {"2147483647", INT_MAX},
        {"99999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999", INT_MIN},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberByAtoiRule(QString::fromLatin1(c.text)), c.number) << c.text;
}

TEST(ProfileNumber, MissingKeysGiveTheDefaultAndEmptyOnesZero)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("camera.pro");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[USB_CAMERA]\r\nWIDTH=640\r\nEMPTY=\r\n");
    f.close();
    // The file holds WIDTH, so this also needs the key to match without regard to case.
    EXPECT_EQ(ReadProfileNumber(path, "USB_CAMERA", "width", 1), 640);
    EXPECT_EQ(ReadProfileNumber(path, "USB_CAMERA", "EMPTY", 1), 0);
    // Each default differs from the stored numbers, which shows where the answer came from.
    EXPECT_EQ(ReadProfileNumber(path, "USB_CAMERA", "HEIGHT", 480), 480);
    EXPECT_EQ(ReadProfileNumber(dir.filePath("none.pro"), "USB_CAMERA", "WIDTH", 7), 7);
}

} // namespace
} // namespace dialogs
