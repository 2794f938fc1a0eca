#pragma once

// The camera components' trace lines: the component's prefix, the
// formatted text and a line feed, at most 255 characters. Each component
// that compiles this library in names its prefix (the build gives every
// component its own definition of CameraTracePrefix). The line goes nowhere
// unless a sink is set, as tests do.

#include <functional>
#include <string_view>

namespace rvcam::common {

// Each component's own: never exported, so that two components in one
// process keep their prefixes.
extern const char CameraTracePrefix[] __attribute__((visibility("hidden")));

constexpr size_t MaxTraceLine = 255;

void DebugTrace(const char *format, ...) __attribute__((format(printf, 1, 2)));

void SetTraceSink(std::function<void(std::string_view line)> sink);

} // namespace rvcam::common
