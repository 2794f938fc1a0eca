// A camera's configuration descriptor as arbitrary bytes, given to the
// framework's initialisation on the bus: it starts or refuses the device and
// never reads past what the device sent.

#include <cstdint>
#include <vector>

#include "camera/driver/framework/testing/stub_camera.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/usb/bus.h"
#include "platform/usb/testing/test_device.h"

namespace {

class FuzzedDevice : public usb::testing::TestDevice {
public:
    explicit FuzzedDevice(std::vector<uint8_t> configuration) { config_ = std::move(configuration); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0xFFFF)
        return 0;
    static kernel::Machine machine;
    static usb::Bus bus;
    static PDRIVER_OBJECT driver = [] {
        NTSTATUS status;
        return machine.LoadDriver("RvcamVd", camframe::testing::StubDriverEntry, status);
    }();
    PDEVICE_OBJECT pdo = bus.PlugIn(std::make_unique<FuzzedDevice>(std::vector<uint8_t>(data, data + size)));
    if (NT_SUCCESS(machine.Pnp().AddDevice(driver, pdo))) {
        machine.Pnp().SendRequest(pdo, kernel::PnpRequest::Start);
        machine.Pnp().SendRequest(pdo, kernel::PnpRequest::Remove);
    }
    bus.PullOut(pdo);
    return 0;
}
