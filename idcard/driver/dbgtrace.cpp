/*
 * Turns a setting text into a table of levels by area and lets that table decide which trace lines
 * reach the kernel debugger. A line that passes the filter is built in one stack buffer, heading
 * first, and sent in a single call; banners skip both table and heading. The table is zero until a
 * setting is applied, so before that only lines of level 0 or below print.
 */
#include "idcard/driver/dbgtrace.h"

#include <cstdarg>
#include <cstring>
#include <iterator>

LONG DebugLevels[DebugAreaCount];

namespace {

constexpr PCSTR Prefix = "****** MXR Proprietary ******";
constexpr size_t LineBytes = 1024;
// Areas 4, 5 and 8 to 13 belong to the units of the other device families.
constexpr PCSTR AreaNames[] = {"General",   "DrvCfg",    "USBDev",    "MXRLogMsg", "MXR16Dev",
                               "MXR16Main", "MXR18Dev",  "MXR18Main", "MXR20Dev",  "MXR20Main",
                               "MXR22Dev",  "MXR22Main", "MXR24Dev",  "MXR24Main"};
constexpr PCSTR LevelNames[] = {"Always", "Error", "Warning", "Info"};

// Digits as a number that stops growing once it is far past any area or
// level, so that a long run of digits cannot overflow.
LONG ReadNumber(PCSTR &p)
{
    LONG value = 0;
    for (; IsDecimalDigit(*p); ++p) {
        // The largest value that still grows is 99999999, which gives at most 999999999 and fits a
        // LONG; further digits are consumed but not counted.
        if (value < 100000000)
            value = value * 10 + (*p - '0');
    }
    return value;
}

void Print(LONG area, LONG level, PCSTR format, va_list arguments)
{
    CHAR line[LineBytes];
    // DebugPrintArea has already refused negative areas, but it lets negative levels through,
    // hence the extra test on the level.
    const PCSTR areaName = area < static_cast<LONG>(std::size(AreaNames)) ? AreaNames[area] : "";
    const PCSTR levelName = level >= 0 && level < static_cast<LONG>(std::size(LevelNames)) ? LevelNames[level] : "";
    RtlStringCbPrintfA(line, sizeof line, "%s [%s:%s] ", Prefix, areaName, levelName);
    const size_t used = std::strlen(line);
    // What does not fit the line is cut.
    RtlStringCbVPrintfA(line + used, sizeof line - used, format, arguments);
    // The finished text goes in as an argument, so a percent sign in it is not taken as a format
    // again.
    DbgPrint("%s", line);
}

} // namespace

BOOLEAN IsDecimalDigit(CHAR c) { return c >= '0' && c <= '9'; }

void DebugPrintArea(LONG area, LONG level, PCSTR format, ...)
{
    if (area < 0 || area >= DebugAreaCount || DebugLevels[area] < level)
        return;
    va_list arguments;
    va_start(arguments, format);
    Print(area, level, format, arguments);
    va_end(arguments);
}

void DebugPrintBanner(PCSTR format, ...)
{
    CHAR line[LineBytes];
    va_list arguments;
    va_start(arguments, format);
    RtlStringCbVPrintfA(line, sizeof line, format, arguments);
    va_end(arguments);
    DbgPrint("%s", line);
}

void SetDebugLevels(PCSTR text)
{
    for (LONG &level : DebugLevels)
        level = 0;
    PCSTR p = text;
    for (;;) {
        LONG first = ReadNumber(p);
        LONG last = first;
        if (*p == '-') {
            ++p;
            last = ReadNumber(p);
        }
        LONG level = 0;
        if (*p == '.') {
            ++p;
            level = ReadNumber(p);
        }
        // Clamping keeps the loop inside the table: "98-120.2" sets area 98 only, while a reversed
        // range such as "7-6.3" sets nothing.
        first = first > DebugAreaCount - 1 ? DebugAreaCount - 1 : first;
        last = last > DebugAreaCount - 1 ? DebugAreaCount - 1 : last;
        for (LONG area = first; area <= last; ++area)
            DebugLevels[area] = level;
        // Testing for the end before stepping over the separator keeps the pointer from passing
        // the closing zero.
        if (*p == '\0')
            return;
        ++p;
    }
}

void DebugAssert(bool condition, PCSTR file, int line)
{
    if (!condition)
        DebugPrintArea(DebugAreaGeneral, DebugLevelError, "Assert failed on %s line %d\n", file, line);
}

DebugText::DebugText(PCUNICODE_STRING text)
{
    ANSI_STRING narrow{0, sizeof text_, text_};
    text_[0] = '\0';
    if (text != nullptr && text->Buffer != nullptr)
        RtlUnicodeStringToAnsiString(&narrow, text, FALSE);
}
