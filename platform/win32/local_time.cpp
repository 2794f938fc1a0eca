/*
 * Answers with the time set through FixLocalTime while there is one, else with the host's clock in
 * the host's time zone; both functions reach the shared setting under one lock.
 */
#include "platform/win32/local_time.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace win32 {
namespace {

std::mutex lock;
std::optional<SYSTEMTIME> fixed;

} // namespace

void GetLocalTime(SYSTEMTIME *time)
{
    if (!time)
        return;
    {
        std::lock_guard guard(lock);
        if (fixed) {
            *time = *fixed;
            return;
        }
    }
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1 below. The
    // weekday goes before the day, as SYSTEMTIME orders its fields.
    std::tm parts{};
    localtime_r(&seconds, &parts);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
                              1000;
    *time = {static_cast<WORD>(parts.tm_year + 1900), static_cast<WORD>(parts.tm_mon + 1),
             static_cast<WORD>(parts.tm_wday),        static_cast<WORD>(parts.tm_mday),
             static_cast<WORD>(parts.tm_hour),        static_cast<WORD>(parts.tm_min),
             static_cast<WORD>(parts.tm_sec),         static_cast<WORD>(milliseconds)};
}

void FixLocalTime(std::optional<SYSTEMTIME> time)
{
    std::lock_guard guard(lock);
    fixed = time;
}

} // namespace win32
