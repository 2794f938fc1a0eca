#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wizard {

// The camera's names from its driver key.
struct CameraNames {
    std::string product;  // RvProductName
    std::string friendly; // FriendlyName
};

// The first imaging device one of whose hardware ids (any comma-separated
// token of any of them, compared without regard to case) is the one asked
// for. A camera that is plugged in is taken before one that is only
// installed, so a second camera's wizard does not bind to a name whose
// device is away. None when no device matches.
std::optional<CameraNames> FindCameraByHardwareId(std::string_view hardwareId);

} // namespace wizard
