// The identifier parser on arbitrary text: it refuses or accepts without
// reading past the text, and what it accepts formats back to the same
// identifier.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/com/guid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto guid = com::ParseGuid(text);
    if (!guid)
        return 0;
    const auto again = com::ParseGuid(com::FormatGuid(*guid));
    if (!again || !(*again == *guid))
        std::abort();
    return 0;
}
