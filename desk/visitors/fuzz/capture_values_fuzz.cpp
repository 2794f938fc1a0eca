// Feeds arbitrary text to the capture setup window's conversions: a number
// either converts within the 32-bit range or raises the run-time error, and
// an audio row's format is always one the control takes or raises.

#include "desk/visitors/capture_values.h"

#include "platform/core/runtime_error.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        desk::visitors::ToLong(text);
    } catch (const core::RuntimeError &e) {
        if (e.Number() != 13 && e.Number() != 6)
            std::abort();
    }
    const int row = size > 0 ? data[0] % 12 : 0;
    try {
        const desk::visitors::RowFormat format = desk::visitors::AudioRowFormat(row, text);
        if ((format.channels != 1 && format.channels != 2) || (format.bitsPerSample != 8 && format.bitsPerSample != 16))
            std::abort();
    } catch (const core::RuntimeError &e) {
        if (e.Number() != 13 && e.Number() != 6)
            std::abort();
    }
    return 0;
}
