// Any bytes as a BIFF2 worksheet stream: the reader must answer cells or
// nothing, never read past the bytes.
#include "platform/spreadsheet/biff2_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto cells = spreadsheet::ReadBiff2(bytes))
        for (const auto &[row, columns] : *cells)
            for (const auto &[column, value] : columns)
                (void)value.ToString();
    return 0;
}
