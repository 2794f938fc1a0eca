// The command line and the name numbering over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "camera/wizard/command_line.h"
#include "camera/wizard/names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const wizard::Options options = wizard::ParseCommandLine(text);
    // One text serves as switches and name, so the device number parsed from it drives the
    // numbering.
    if (wizard::NumberedName(text, options.device).size() > wizard::MaxText)
        __builtin_trap();
    // As both format and product, a text holding "%s" nearly doubles before the cut.
    if (wizard::FormatCaption(text, text).size() > wizard::MaxText)
        __builtin_trap();
    return 0;
}
