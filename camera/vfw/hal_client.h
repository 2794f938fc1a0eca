#pragma once

// The client's side of the HAL service device: opened by its name behind
// "\\.\" for reading and writing, not shared, one record a control call,
// sent as both input and output.

#include <optional>
#include <string>

#include "camera/contracts/hal_request.h"
#include "platform/win32/types.h"

namespace vfw {

class HalClient {
public:
    // None when the device cannot be opened.
    static std::optional<HalClient> Open(const std::string &serviceName);
    ~HalClient();
    HalClient(HalClient &&other) noexcept;
    HalClient(const HalClient &) = delete;
    HalClient &operator=(const HalClient &) = delete;
    HalClient &operator=(HalClient &&) = delete;

    // The record as the driver gave it back; none when the call failed.
    std::optional<halservice::HalServiceRequest> Call(uint32_t code, const halservice::HalServiceRequest &request);

private:
    explicit HalClient(HANDLE device) : device_(device) {}

    HANDLE device_;
};

} // namespace vfw
