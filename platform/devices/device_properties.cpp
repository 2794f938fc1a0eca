/*
 * Writes a device's description or friendly name into its instance key in the registry. A set's
 * element does not show its instance path, so the code first reads the element's Driver value
 * through SetupDiGetDeviceRegistryPropertyA, then searches the Enum tree for the instance with the
 * same value, and writes there. That first read also rejects an unknown set or element.
 */
#include <string>

#include "platform/devices/coinstaller.h"
#include "platform/kernel/machine.h"
#include "platform/registry/value.h"

namespace win32 {
namespace {

// A set names its elements by device node; the driver key that setup gave
// each device is unique too, and leads back to its instance key.
std::string InstanceWithDriver(const registry::Store &store, const std::string &driver)
{
    const std::string root(devices::EnumKey);
    for (const auto &enumerator : store.Subkeys(root)) {
        for (const auto &id : store.Subkeys(root + "\\" + enumerator)) {
            for (const auto &instance : store.Subkeys(root + "\\" + enumerator + "\\" + id)) {
                const std::string path = enumerator + "\\" + id + "\\" + instance;
                if (registry::Store::SameName(store.Text(root + "\\" + path, "Driver"), driver))
                    return path;
            }
        }
    }
    return {};
}

} // namespace

BOOL SetupDiSetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA *device, DWORD property, const BYTE *buffer,
                                       DWORD size)
{
    const char *name = property == SPDRP_DEVICEDESC     ? "DeviceDesc"
                       : property == SPDRP_FRIENDLYNAME ? "FriendlyName"
                                                        : nullptr;
    if (name == nullptr || (buffer == nullptr && size != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    // The buffer starts zeroed and one byte less than its size is offered, so the text stays
    // terminated.
    char driver[MAX_PATH] = {};
    if (!SetupDiGetDeviceRegistryPropertyA(set, device, SPDRP_DRIVER, nullptr, reinterpret_cast<LPBYTE>(driver),
                                           sizeof driver - 1, nullptr))
        return FALSE;
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    const std::string instance = machine != nullptr ? InstanceWithDriver(machine->Registry(), driver) : std::string();
    HKEY key = nullptr;
    const std::string path = "System\\CurrentControlSet\\Enum\\" + instance;
    // An empty instance must stop here: the path would then name the Enum key itself, and the
    // value would land there.
    if (instance.empty() || RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return Fail(ERROR_INVALID_DATA);
    const LONG result = RegSetValueExA(key, name, 0, REG_SZ, buffer, size);
    RegCloseKey(key);
    // The registry call returns its error code, which Fail passes on to the caller.
    if (result != ERROR_SUCCESS)
        return Fail(static_cast<DWORD>(result));
    return TRUE;
}

} // namespace win32
