#pragma once

// The local time of day as the platform's record gives it. Tests fix it.

#include <optional>

#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

void GetLocalTime(SYSTEMTIME *time);
// A fixed answer for GetLocalTime; none returns to the host's clock.
void FixLocalTime(std::optional<SYSTEMTIME> time);

} // namespace win32

#pragma GCC visibility pop
