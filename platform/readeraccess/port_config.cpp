#include "platform/readeraccess/port_config.h"

#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/sim/ini_file.h"
#include "platform/readeraccess/usb/usb_backend.h"

#include <cstdlib>
#include <filesystem>

namespace qrt {

int32_t ReadPortConfig(int32_t port, PortConfig &config)
{
    const char *path = std::getenv("QRTAPI_CONFIG");
    if (path == nullptr || *path == '\0')
        return QR_E_CONFIG;
    std::string error;
    const auto ini = IniFile::Load(path, error);
    if (!ini)
        return QR_E_CONFIG;
    const std::string section = "port." + std::to_string(port);
    const auto backend = ini->Value(section, "backend");
    if (!backend)
        return QR_E_CONFIG;
    config.backend = *backend;
    if (const auto profile = ini->Value(section, "profile"))
        config.profile = (std::filesystem::path(path).parent_path() / *profile).string();
    config.cardReader = ini->Value(section, "card_reader").value_or("");
    config.samReader = ini->Value(section, "sam_reader").value_or("");
    return QR_OK;
}

std::unique_ptr<Backend> MakeBackend(const PortConfig &config, int32_t &error)
{
    if (config.backend == "simulated")
        return MakeSimulatedBackend(config, error);
    if (config.backend == "pcsc")
        return MakePcscBackend(config, error);
    if (config.backend == "usb")
        return MakeUsbBackend(config, error);
    error = QR_E_CONFIG;
    return nullptr;
}

} // namespace qrt
