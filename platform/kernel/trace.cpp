/*
 * Formats text for drivers and keeps the debug lines in memory. DbgPrint measures, formats and
 * hands its text to the current machine's TraceSink, whose mutex guards the list that Lines, count
 * and clear work on. The RtlStringCb pair writes to the caller's buffer instead and does not touch
 * the sink.
 */
#include "platform/kernel/trace.h"

#include <cstdio>
#include <cstdlib>

#include "platform/kernel/machine.h"
#include "platform/kernel/status.h"

namespace kernel {

// Only the variable's presence counts, so KERNEL_TRACE=0 also turns the echo on.
TraceSink::TraceSink() : echo_(std::getenv("KERNEL_TRACE") != nullptr) {}

void TraceSink::Append(std::string_view text)
{
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    if (echo_)
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    const std::lock_guard lock(mutex_);
    lines_.emplace_back(text);
}

std::vector<std::string> TraceSink::Lines() const
{
    const std::lock_guard lock(mutex_);
    return lines_;
}

size_t TraceSink::count(std::string_view text) const
{
    const std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto &line : lines_)
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

void TraceSink::clear()
{
    const std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace kernel

ULONG DbgPrint(PCSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The measuring pass uses up the argument list, so the second pass needs its own copy.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size includes the terminator, which lands on the string's own: "n=%d" with 12 needs 4
    // characters and passes 5.
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    if (kernel::Machine *machine = kernel::Machine::CurrentOrNone())
        machine->Trace().Append(text);
    return static_cast<ULONG>(STATUS_SUCCESS);
}

NTSTATUS RtlStringCbVPrintfA(PSTR destination, SIZE_T bytes, PCSTR format, va_list arguments)
{
    if (bytes == 0)
        return STATUS_INVALID_PARAMETER;
    const int length = std::vsnprintf(destination, bytes, format, arguments);
    if (length < 0) {
        destination[0] = '\0';
        return STATUS_INVALID_PARAMETER;
    }
    // With 4 bytes, "abc" has length 3 and fits; "abcd" has length 4, is cut to "abc" and reports
    // the overflow.
    return static_cast<SIZE_T>(length) < bytes ? STATUS_SUCCESS : STATUS_BUFFER_OVERFLOW;
}

NTSTATUS RtlStringCbPrintfA(PSTR destination, SIZE_T bytes, PCSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const NTSTATUS status = RtlStringCbVPrintfA(destination, bytes, format, arguments);
    va_end(arguments);
    return status;
}
