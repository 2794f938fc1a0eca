#pragma once

// The layer's configuration for one port, from the file named by
// QRTAPI_CONFIG (keys documented in qrtapi_ext.h).

#include "platform/readeraccess/slot.h"

#include <memory>
#include <string>

namespace qrt {

struct PortConfig {
    std::string backend;
    std::string profile; // resolved against the configuration file's folder
    std::string cardReader;
    std::string samReader;
};

// QR_OK, or QR_E_CONFIG when the file or the port's section is missing.
int32_t ReadPortConfig(int32_t port, PortConfig &config);

// The backend the configuration names; nothing with error set otherwise.
std::unique_ptr<Backend> MakeBackend(const PortConfig &config, int32_t &error);

std::unique_ptr<Backend> MakeSimulatedBackend(const PortConfig &config, int32_t &error);
std::unique_ptr<Backend> MakePcscBackend(const PortConfig &config, int32_t &error);

} // namespace qrt
