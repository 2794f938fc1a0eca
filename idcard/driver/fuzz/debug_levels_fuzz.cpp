// The debug setting text as arbitrary bytes: the parser stays inside the
// text and the table, and every level it sets came from the text's digits.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "idcard/driver/dbgtrace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As DriverEntry hands it over: single-byte text of at most 255 characters.
    std::string text(reinterpret_cast<const char *>(data), size < 255 ? size : 255);
    text = text.c_str();
    SetDebugLevels(text.c_str());
    for (LONG level : DebugLevels) {
        if (level < 0)
            std::abort();
    }
    return 0;
}
