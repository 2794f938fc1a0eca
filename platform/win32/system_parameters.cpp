/*
 * Answers a few Win32 questions about the desktop from Qt: the application's font as a LOGFONTA
 * and the screen's dots an inch. The font's height in pixels comes from its size in points through
 * ScreenDpi and MulDiv.
 */
#include "platform/win32/system_parameters.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/win32/last_error.h"

namespace win32 {

namespace {

constexpr BYTE ANSI_CHARSET = 0;

QGuiApplication *GuiApplication() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()); }

int ScreenDpi()
{
    const QScreen *screen = GuiApplication() ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

} // namespace

BOOL SystemParametersInfoA(UINT action, UINT param, LPVOID out, UINT)
{
    if (action != SPI_GETICONTITLELOGFONT || out == nullptr || (param != 0 && param < sizeof(LOGFONTA)) ||
        GuiApplication() == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const QFont font = QGuiApplication::font();
    LOGFONTA logFont{};
    // A font set in points has no pixel size in Qt (-1). Hundredths of a point keep fractions: 12
    // points at 96 dots give 1200 * 96 / 7200 = 16, stored as -16.
    logFont.lfHeight = font.pixelSize() > 0 ? -font.pixelSize()
                                            : -MulDiv(qRound(font.pointSizeF() * 100), ScreenDpi(), 7200);
    logFont.lfWeight = LONG(font.weight());
    logFont.lfItalic = font.italic() ? 1 : 0;
    logFont.lfUnderline = font.underline() ? 1 : 0;
    logFont.lfStrikeOut = font.strikeOut() ? 1 : 0;
    logFont.lfCharSet = ANSI_CHARSET;
    // At most 31 bytes are copied into the zeroed field, so a terminator always remains.
    const QByteArray face = core::ToAnsi(font.family()).left(LF_FACESIZE - 1);
    std::memcpy(logFont.lfFaceName, face.constData(), size_t(face.size()));
    std::memcpy(out, &logFont, sizeof logFont);
    return TRUE;
}

int GetDeviceCaps(HDC, int index) { return index == LOGPIXELSX || index == LOGPIXELSY ? ScreenDpi() : 0; }

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const int64_t product = int64_t(number) * numerator;
    // Rounds the magnitude and sets the sign afterwards: for -11 * 72 / 96 it is (792 + 48) / 96 =
    // 8, giving -8.
    const int64_t magnitude = (std::llabs(product) + std::llabs(int64_t(denominator)) / 2) / std::llabs(denominator);
    const int64_t result = (product < 0) != (denominator < 0) ? -magnitude : magnitude;
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return int(result);
}

} // namespace win32
