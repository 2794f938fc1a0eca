#include "hal_client.h"

#include <cstring>

#include "kernel/machine.h"
#include "registry/value.h"

namespace vfw {

std::optional<HalClient> HalClient::open(const std::string &serviceName)
{
    PEPROCESS process = PsGetCurrentProcess();
    const auto opened = kernel::Machine::current().io().open(process, registry::toUtf16("\\\\.\\" + serviceName));
    if (!NT_SUCCESS(opened.status))
        return std::nullopt;
    return HalClient(process, opened.handle);
}

HalClient::HalClient(HalClient &&other) noexcept : process_(other.process_), handle_(other.handle_)
{
    other.handle_ = 0;
}

HalClient::~HalClient()
{
    if (handle_ != 0)
        kernel::Machine::current().io().close(process_, handle_);
}

std::optional<halservice::HalServiceRequest> HalClient::call(uint32_t code,
                                                             const halservice::HalServiceRequest &request)
{
    uint8_t in[sizeof request];
    uint8_t out[sizeof request];
    std::memcpy(in, &request, sizeof request);
    std::memcpy(out, &request, sizeof request);
    const auto result = kernel::Machine::current().io().deviceControl(process_, handle_, code, in, out);
    if (!NT_SUCCESS(result.status) || result.information < sizeof request)
        return std::nullopt;
    halservice::HalServiceRequest answer;
    std::memcpy(&answer, out, sizeof answer);
    return answer;
}

} // namespace vfw
