#pragma once

// The driver's diagnostics, to the kernel debugger only. A line carries the
// prefix, its area's and level's names, then the text; the level table,
// set once at driver entry from DebugSetting, decides what prints.

#include "platform/kernel/wdm.h"

enum DebugArea : LONG {
    DebugAreaGeneral = 0,
    DebugAreaDrvCfg = 1,
    DebugAreaUSBDev = 2,
    DebugAreaMXRLogMsg = 3,
    DebugAreaMXR18Dev = 6,
    DebugAreaMXR18Main = 7,
};

enum DebugLevel : LONG {
    DebugLevelAlways = 0,
    DebugLevelError = 1,
    DebugLevelWarning = 2,
    DebugLevelInfo = 3,
};

constexpr LONG DebugAreaCount = 99;
// What DriverEntry applies when DebugSetting cannot be read.
constexpr const char DebugSettingDefault[] = "0-99.1";

extern LONG DebugLevels[DebugAreaCount];

// Prints one line when the area's level is at least the line's.
void DebugPrintArea(LONG area, LONG level, PCSTR format, ...) __attribute__((format(printf, 3, 4)));
// Prints one line whatever the levels are.
void DebugPrintBanner(PCSTR format, ...) __attribute__((format(printf, 1, 2)));
BOOLEAN IsDecimalDigit(CHAR c);
// Replaces the whole table: items "first[-last][.level]" one after another,
// each followed by one separator character of any kind.
void SetDebugLevels(PCSTR text);
// Prints the assertion text in area General at level Error and goes on.
void DebugAssert(bool condition, PCSTR file, int line);

// A 16-bit string as text for a trace line (characters above 0xFF as '?').
struct DebugText {
    explicit DebugText(PCUNICODE_STRING text);
    PCSTR c_str() const { return text_; }

private:
    CHAR text_[256];
};

#define DRIVER_ASSERT(condition) DebugAssert((condition), TraceSource, __LINE__)
