/*
 * Puts a camera on a test's machine in two stages. The registry part, with the driver key and the
 * camera's names, is done for each camera. Only a plugged one also gets a device stack and an
 * enabled capture interface, so an unplugged camera is known to the machine but has no device.
 */
#include "camera/wizard/testing/installed_cameras.h"

#include <QString>

#include "platform/devices/device_sets.h"
#include "platform/kernel/interfaces.h"
#include "platform/registry/value.h"
#include "platform/streaming/ks.h"

namespace wizard::testing {

void InstalledCameras::Install(const std::string &instance, std::vector<std::string> hardwareIds, const char *product,
                               const char *friendly, bool plugged)
{
    registry::Store &store = machine_.Registry();
    // The returned key is where the two names below are stored.
    const std::string driverKey = devices::InstallDevice(store, {instance,
                                                                 win32::GUID_DEVCLASS_IMAGE,
                                                                 "Image",
                                                                 std::move(hardwareIds),
                                                                 friendly,
                                                                 "Orvanta",
                                                                 "RvcamVd",
                                                                 {ks::CategoryCapture}});
    store.SetValue(driverKey, "RvProductName", registry::Value::String(QString(product).toStdU16String()));
    store.SetValue(driverKey, "FriendlyName", registry::Value::String(QString(friendly).toStdU16String()));
    if (!plugged)
        return;
    PDEVICE_OBJECT physical = bus_.AddPhysicalDevice(kernel::testing::ScriptedDriver::Succeed, instance);
    // The function driver attaches to the physical device the bus has just added, so the bus must
    // come first.
    function_.AddDevice(kernel::testing::ScriptedDriver::Succeed, physical);
    // Uses the same instance and category as the registry installation, which ties the interface
    // to that entry.
    const std::string link = machine_.Interfaces().RegisterInterface(physical, instance, ks::CategoryCapture, u"");
    // Registering alone does not enable an interface; this makes it active.
    machine_.Interfaces().SetState(link, true);
}

} // namespace wizard::testing
