/*
 * Formats each trace line in a local buffer and passes it to the sink under the mutex that guards
 * replacing it.
 */
#include "camera/common/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace rvcam::common {

namespace {

std::mutex mutex;
std::function<void(std::string_view)> traceSink;

} // namespace

void DebugTrace(const char *format, ...)
{
    char line[MaxTraceLine + 1];
    int used = std::snprintf(line, sizeof(line), "%s", CameraTracePrefix);
    used = std::min<int>(std::max(used, 0), MaxTraceLine);
    va_list arguments;
    va_start(arguments, format);
    const int text = std::vsnprintf(line + used, sizeof(line) - used, format, arguments);
    va_end(arguments);
    // vsnprintf returns the untruncated length, so 6 + 400 is clamped to 255, then lowered to 254
    // for the line feed.
    used = std::min<int>(used + std::max(text, 0), MaxTraceLine);
    // The line feed ends the line even when the text filled it.
    if (used == static_cast<int>(MaxTraceLine))
        --used;
    line[used++] = '\n';
    line[used] = '\0';
    // Held while the sink runs, so a sink must not trace or replace itself.
    const std::lock_guard lock(mutex);
    if (traceSink)
        traceSink(std::string_view(line, used));
}

void SetTraceSink(std::function<void(std::string_view line)> sink)
{
    const std::lock_guard lock(mutex);
    traceSink = std::move(sink);
}

} // namespace rvcam::common
