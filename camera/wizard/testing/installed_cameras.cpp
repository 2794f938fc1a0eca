#include "installed_cameras.h"

#include <QString>

#include "devices/device_sets.h"
#include "kernel/interfaces.h"
#include "registry/value.h"

namespace wizard::testing {

namespace {

constexpr GUID captureInterface = {0x65E8773D, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

NTSTATUS completeAll(PDEVICE_OBJECT, PIRP irp)
{
    return kernel::testing::ScriptedDriver::complete(irp, STATUS_SUCCESS);
}

} // namespace

void InstalledCameras::install(const std::string &instance, std::vector<std::string> hardwareIds, const char *product,
                               const char *friendly, bool plugged)
{
    registry::Store &store = machine_.registry();
    const std::string driverKey = devices::InstallDevice(store, {instance,
                                                                 win32::GUID_DEVCLASS_IMAGE,
                                                                 "Image",
                                                                 std::move(hardwareIds),
                                                                 friendly,
                                                                 "Orvanta",
                                                                 "RvcamVd",
                                                                 {captureInterface}});
    store.setValue(driverKey, "RvProductName", registry::Value::string(QString(product).toStdU16String()));
    store.setValue(driverKey, "FriendlyName", registry::Value::string(QString(friendly).toStdU16String()));
    if (!plugged)
        return;
    PDEVICE_OBJECT physical = bus_.addPhysicalDevice(completeAll, instance);
    function_.addDevice(completeAll, physical);
    const std::string link = machine_.interfaces().registerInterface(physical, instance, captureInterface, u"");
    machine_.interfaces().setState(link, true);
}

} // namespace wizard::testing
