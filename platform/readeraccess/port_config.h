#pragma once

// The layer's configuration for one port, from the file named by
// QRTAPI_CONFIG (keys documented in qrtapi_ext.h).

#include "platform/readeraccess/slot.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace qrt {

class IniFile;

struct PortConfig {
    std::string backend;
    std::string profile; // resolved against the configuration file's folder
    std::string cardReader;
    std::string samReader;
    // How long a PC/SC call waits for the service's answer.
    std::chrono::seconds answerTimeout{10};
};

// QR_OK, or QR_E_CONFIG when the file or the port's section is missing, or
// a value is out of its range.
int32_t ReadPortConfig(int32_t port, PortConfig &config);

// The same from the file's contents; a profile is resolved against folder.
int32_t PortConfigOf(const IniFile &ini, int32_t port, const std::filesystem::path &folder, PortConfig &config);

std::unique_ptr<Backend> MakeSimulatedBackend(const PortConfig &config, int32_t &error);
std::unique_ptr<Backend> MakePcscBackend(const PortConfig &config, int32_t &error);

} // namespace qrt
