/*
 * Turns one port's section of the configuration file into a PortConfig. ReadPortConfig finds and
 * loads the file, then hands its contents and folder to PortConfigOf, which checks and copies the
 * values. The fields are filled one by one, so config can be half filled unless the result is
 * QR_OK.
 */
#include "platform/readeraccess/port_config.h"

#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/sim/ini_file.h"

#include <charconv>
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
    return PortConfigOf(*ini, port, std::filesystem::path(path).parent_path(), config);
}

int32_t PortConfigOf(const IniFile &ini, int32_t port, const std::filesystem::path &folder, PortConfig &config)
{
    const std::string section = "port." + std::to_string(port);
    const auto backend = ini.Value(section, "backend");
    if (!backend)
        return QR_E_CONFIG;
    config.backend = *backend;
    // An absolute profile path replaces folder altogether.
    if (const auto profile = ini.Value(section, "profile"))
        config.profile = (folder / *profile).string();
    config.cardReader = ini.Value(section, "card_reader").value_or("");
    config.samReader = ini.Value(section, "sam_reader").value_or("");
    // Without the key, config keeps the time-out it came with.
    if (const auto timeout = ini.Value(section, "answer_timeout")) {
        int seconds = 0;
        const auto [end, ec] = std::from_chars(timeout->data(), timeout->data() + timeout->size(), seconds);
        // "10s" parses as 10 but stops at the s, so the end check refuses it.
        if (ec != std::errc{} || end != timeout->data() + timeout->size() || seconds < 1 || seconds > 600)
            return QR_E_CONFIG;
        config.answerTimeout = std::chrono::seconds(seconds);
    }
    return QR_OK;
}

} // namespace qrt
