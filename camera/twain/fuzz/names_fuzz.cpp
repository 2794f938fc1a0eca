// The name and number rules over any bytes: no crash, and whatever they
// accept is a name that stays where it is put.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "camera/twain/names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    twain::ProfileNumber(text);
    twain::FourCcValue(text);
    if (twain::IsPlainFileName(text) && (text.find('\\') != std::string::npos || text.find("..") != std::string::npos))
        std::abort();
    char name[16] = {};
    text.copy(name, sizeof name);
    // Every kind, and any kind as Save All takes it (no extension given).
    for (int kind = 16; kind <= 23; ++kind) {
        const char *extension = twain::ExtensionOfKind(kind);
        if (twain::IsShortFileName(name, sizeof name, extension) &&
            std::string(name, strnlen(name, sizeof name)).find_first_of("\\/:") != std::string::npos)
            std::abort();
    }
    std::vector<std::string> folders;
    if (twain::CameraFolders(text.data(), text.size(), folders)) {
        for (const std::string &folder : folders) {
            if (folder.empty() || folder.size() > 8 || folder.find_first_of("\\/:.") != std::string::npos)
                std::abort();
        }
    }
    twain::SaveAllRoot(text, "12172026_093005");
    return 0;
}
