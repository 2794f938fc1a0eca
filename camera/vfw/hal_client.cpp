/*
 * Opens the service's device and trades fixed-size records with it, one HalClient owning the
 * handle at a time.
 */
#include "camera/vfw/hal_client.h"

#include "platform/win32/files.h"

namespace vfw {

std::optional<HalClient> HalClient::Open(const std::string &serviceName)
{
    const std::string path = "\\\\.\\" + serviceName;
    HANDLE device = win32::CreateFileA(path.c_str(), win32::GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       win32::OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return std::nullopt;
    return HalClient(device);
}

// The source gives up its handle, so its destructor does not close the device the new object uses.
HalClient::HalClient(HalClient &&other) noexcept : device_(other.device_) { other.device_ = INVALID_HANDLE_VALUE; }

HalClient::~HalClient()
{
    if (device_ != INVALID_HANDLE_VALUE)
        win32::CloseHandle(device_);
}

std::optional<halservice::HalServiceRequest> HalClient::Call(uint32_t code,
                                                             const halservice::HalServiceRequest &request)
{
    halservice::HalServiceRequest in = request;
    halservice::HalServiceRequest out = request;
    DWORD returned = 0;
    // An answer shorter than a full record counts as failure, so a caller never takes leftover
    // request fields for the driver's reply.
    if (!win32::DeviceIoControl(device_, code, &in, sizeof in, &out, sizeof out, &returned, nullptr) ||
        returned < sizeof out)
        return std::nullopt;
    return out;
}

} // namespace vfw
