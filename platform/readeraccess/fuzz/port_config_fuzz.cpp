// A configuration file as arbitrary bytes: a port it configures has an
// answer time-out within its range.

#include "platform/readeraccess/port_config.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/sim/ini_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string error;
    const auto ini = qrt::IniFile::parse(std::string_view(reinterpret_cast<const char *>(data), size), error);
    if (!ini)
        return 0;
    qrt::PortConfig config;
    if (qrt::PortConfigOf(*ini, 15, "/configs", config) != QR_OK)
        return 0;
    if (config.answerTimeout < std::chrono::seconds(1) || config.answerTimeout > std::chrono::seconds(600))
        std::abort();
    return 0;
}
