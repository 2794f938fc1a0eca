#pragma once

// The kernel debugger's output: DbgPrint lines collected by the machine's
// trace sink, where tests read them. Formats are C's, checked by the
// compiler, so that a pointer is printed with %p and never cut to 32 bits;
// callers convert 16-bit strings to text first. Setting KERNEL_TRACE in the
// environment also echoes each line to standard error.

#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

ULONG DbgPrint(PCSTR format, ...) __attribute__((format(printf, 1, 2)));

// Always terminates the text; STATUS_BUFFER_OVERFLOW when it was cut.
NTSTATUS RtlStringCbVPrintfA(PSTR destination, SIZE_T bytes, PCSTR format, va_list arguments);
NTSTATUS RtlStringCbPrintfA(PSTR destination, SIZE_T bytes, PCSTR format, ...) __attribute__((format(printf, 3, 4)));

namespace kernel {

class TraceSink {
public:
    TraceSink();
    TraceSink(const TraceSink &) = delete;
    TraceSink &operator=(const TraceSink &) = delete;

    void Append(std::string_view text);
    std::vector<std::string> Lines() const;
    // Lines holding the text.
    size_t count(std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    bool echo_;
};

} // namespace kernel

#pragma GCC visibility pop
