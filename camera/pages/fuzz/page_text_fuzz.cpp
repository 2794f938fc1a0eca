// The localisation file as arbitrary bytes: every caption reads back as a
// terminated ANSI text of at most 255 bytes, and never cut.

#include "camera/pages/page_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/rvcam_page_text_fuzz_" + std::to_string(::getpid()) + ".loc";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (unsigned index = 0; index <= 27; ++index) {
        char buffer[pages::PageTextMax + 1 + 16];
        std::memset(buffer, 'x', sizeof buffer);
        if (pages::GetLocalizedPageText(path.c_str(), index, buffer) != 1)
            __builtin_trap();
        const size_t length = std::strlen(buffer);
        if (length > size_t(pages::PageTextMax))
            __builtin_trap();
        // A value shorter than the buffer is the file's or the default, whole.
        if (buffer[pages::PageTextMax + 1] != 'x')
            __builtin_trap();
    }
    return 0;
}
