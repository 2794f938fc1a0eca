/*
 * Tests the icon-title font, the refusals, MulDiv's rounding and the font objects made from a
 * LOGFONTA. The font tests compare with Qt's own view of the font, in one direction through the
 * application's font and in the other through QtFontOf.
 */
#include "platform/win32/system_parameters.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <climits>
#include <cstring>

#include "platform/win32/fonts.h"
#include "platform/win32/last_error.h"

namespace win32 {
namespace {

// The application's font for one test, put back after it.
class ApplicationFont {
public:
    // The old font is saved in the initializer, before the body replaces it. Nested scopes undo
    // themselves in reverse order, so the first font comes back last.
    explicit ApplicationFont(const QFont &font) : before_(QGuiApplication::font()) { QGuiApplication::setFont(font); }
    ~ApplicationFont() { QGuiApplication::setFont(before_); }

private:
    QFont before_;
};

TEST(SystemParameters, TheIconTitleFontIsTheApplicationsFont)
{
    QFont font(QStringLiteral("Calvane Sans"));
    font.setPointSize(12);
    font.setBold(true);
    font.setItalic(true);
    ApplicationFont scope(font);
    const int dpi = GetDeviceCaps(nullptr, LOGPIXELSY);
    ASSERT_GT(dpi, 0);

    LOGFONTA logFont;
    // The filler shows that the call writes the fields it has no value for: lfWidth must come back
    // as 0.
    std::memset(&logFont, 0x55, sizeof logFont);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof logFont, &logFont, 0));
    // The code works in hundredths of a point over 7200; for whole points that is the same as
    // points over 72.
    EXPECT_EQ(logFont.lfHeight, -MulDiv(12, dpi, 72));
    EXPECT_EQ(logFont.lfWeight, 700);
    EXPECT_EQ(logFont.lfItalic, 1);
    EXPECT_EQ(logFont.lfUnderline, 0);
    EXPECT_EQ(logFont.lfWidth, 0);
    EXPECT_STREQ(logFont.lfFaceName, "Calvane Sans");

    // A face longer than the field is cut, still terminated.
    ApplicationFont longer(QFont(QString(40, QChar('F'))));
    // A param of 0 stands for a size left unsaid and is accepted.
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, 0, &logFont, 0));
    EXPECT_EQ(std::string(logFont.lfFaceName), std::string(LF_FACESIZE - 1, 'F'));
}

TEST(SystemParameters, OtherActionsAndShortOutputsAreRefused)
{
    LOGFONTA logFont{};
    // Each case has one thing wrong; the last is a single byte short.
    const struct {
        UINT action, param;
        LPVOID out;
    } cases[] = {
        {0x0030, sizeof logFont, &logFont}, // another action
        {SPI_GETICONTITLELOGFONT, sizeof logFont, nullptr},
        {SPI_GETICONTITLELOGFONT, sizeof logFont - 1, &logFont},
    };
    for (const auto &c : cases) {
        // Cleared so that an error left by the case before can't pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(SystemParametersInfoA(c.action, c.param, c.out, 0)) << c.action << " " << c.param;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(GetDeviceCaps(nullptr, 8), 0) << "only the pixels an inch";
}

TEST(MulDiv, RoundsHalfAwayFromZeroThroughSixtyFourBits)
{
    // -11 * 72 / 96 is -8.25 and gives -8, while 3 / -2 is -1.5 and gives -2. INT_MAX * 2 / 2 fits
    // only if the product is kept in 64 bits. A result of -1 may be a true one, as for -1 / 2, or
    // a failure, as in the last two cases.
    const struct {
        int number, numerator, denominator, result;
    } cases[] = {
        {-16, 72, 96, -12}, {-11, 72, 96, -8},        {11, 72, 96, 8}, {1, 1, 2, 1},        {-1, 1, 2, -1},
        {3, 1, -2, -2},     {INT_MAX, 2, 2, INT_MAX}, {5, 7, 0, -1},   {INT_MAX, 2, 1, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << "*" << c.numerator << "/" << c.denominator;
}

TEST(Fonts, AFontShowsItsLogFontAndIsCountedUntilDeleted)
{
    LOGFONTA logFont{};
    logFont.lfHeight = -13;
    logFont.lfWeight = 700;
    logFont.lfUnderline = 1;
    std::strcpy(logFont.lfFaceName, "Calvane Sans");
    // Compared with the count at the start, so fonts alive before the test don't matter.
    const size_t before = FontLedger::LiveFonts();
    HFONT font = CreateFontIndirectA(&logFont);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FontLedger::LiveFonts(), before + 1);
    const QFont shown = QtFontOf(font);
    EXPECT_EQ(shown.family(), "Calvane Sans");
    // The negative lfHeight of -13 is the character height, so it becomes 13 pixels.
    EXPECT_EQ(shown.pixelSize(), 13);
    EXPECT_EQ(shown.weight(), QFont::Bold);
    EXPECT_TRUE(shown.underline());
    EXPECT_FALSE(shown.italic());

    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(FontLedger::LiveFonts(), before);
    EXPECT_FALSE(DeleteObject(font)) << "deleted twice";
    EXPECT_FALSE(DeleteObject(static_cast<HFONT>(nullptr)));
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

} // namespace
} // namespace win32
