/*
 * Writes and removes the registry records of installed devices, and converts guids to and from
 * text. InstallDevice makes the instance key, picks a driver key and makes a key per interface
 * class; the instance's Driver value and the interface keys' DeviceInstance value tie them
 * together. RemoveDevice follows these two values back, so both methods must agree on their names
 * and form. All state is in the store passed in.
 */
#include "platform/devices/installation.h"

#include <cstdio>

#include "platform/kernel/interfaces.h"
#include "platform/registry/value.h"

namespace devices {

namespace {

void SetText(registry::Store &store, const std::string &key, std::string_view name, const std::string &text)
{
    store.SetValue(key, name, registry::Value::String(registry::ToUtf16(text)));
}

} // namespace

std::string GuidText(const GUID &guid) { return kernel::GuidText(guid); }

std::optional<GUID> ParseGuid(std::string_view text)
{
    // 38 is 32 hex digits, 4 hyphens and 2 braces.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    GUID guid{};
    unsigned d1, d2, d3, b[8];
    const std::string copy(text);
    int consumed = 0;
    // sscanf returns 11 even when the closing brace does not match, but then it never reaches %n
    // and consumed stays 0. Asking for 38 checks the brace and also that no text is left over, as
    // after a zero byte inside it.
    if (std::sscanf(copy.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%n", &d1, &d2, &d3, &b[0], &b[1], &b[2],
                    &b[3], &b[4], &b[5], &b[6], &b[7], &consumed) != 11 ||
        consumed != 38)
        return std::nullopt;
    guid.Data1 = d1;
    guid.Data2 = static_cast<uint16_t>(d2);
    guid.Data3 = static_cast<uint16_t>(d3);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(b[i]);
    // The text must be the one the guid writes (no signs or blanks let in).
    if (!registry::Store::SameName(GuidText(guid), text))
        return std::nullopt;
    return guid;
}

std::string InterfaceKeyName(const std::string &instancePath, const GUID &interfaceClass)
{
    // "USB\X\1" becomes "##?#USB#X#1#{class}". A '\' left in would split the name into nested
    // keys.
    std::string name = "##?#";
    for (const char c : instancePath)
        name += c == '\\' ? '#' : c;
    return name + '#' + GuidText(interfaceClass);
}

std::string InstallDevice(registry::Store &store, const DeviceRecord &device)
{
    const std::string classText = GuidText(device.setupClass);
    const std::string instance = std::string(EnumKey) + "\\" + device.instancePath;
    store.CreateKey(instance + "\\Device Parameters");

    // The first free number of the class, unless the device has a key.
    std::string driver = store.Text(instance, "Driver");
    // A device installed before keeps its driver key, and its values are written anew.
    if (driver.empty()) {
        const std::vector<std::string> taken = store.Subkeys(std::string(ClassKey) + "\\" + classText);
        // With 0000 and 0002 taken this stops at 0001, so gaps are filled again. It ends because
        // the list of taken names is finite.
        for (int n = 0;; ++n) {
            char number[16];
            std::snprintf(number, sizeof(number), "%04d", n);
            bool used = false;
            for (const auto &t : taken)
                used = used || registry::Store::SameName(t, number);
            if (!used) {
                driver = classText + "\\" + number;
                break;
            }
        }
    }
    std::vector<std::u16string> ids;
    for (const auto &id : device.hardwareIds)
        ids.push_back(registry::ToUtf16(id));
    store.SetValue(instance, "HardwareID", registry::Value::MultiString(ids));
    SetText(store, instance, "DeviceDesc", device.description);
    SetText(store, instance, "Mfg", device.manufacturer);
    SetText(store, instance, "Class", device.className);
    SetText(store, instance, "ClassGUID", classText);
    // Stored relative to ClassKey, as "{class}\0001"; RemoveDevice puts ClassKey in front again.
    SetText(store, instance, "Driver", driver);
    if (!device.service.empty())
        SetText(store, instance, "Service", device.service);

    const std::string driverKey = std::string(ClassKey) + "\\" + driver;
    store.CreateKey(driverKey);
    SetText(store, driverKey, "DriverDesc", device.description);
    SetText(store, driverKey, "ProviderName", device.manufacturer);

    for (const GUID &cls : device.interfaceClasses) {
        const std::string key = std::string(DeviceClassesKey) + "\\" + GuidText(cls) + "\\" +
                                InterfaceKeyName(device.instancePath, cls);
        store.CreateKey(key + "\\Device Parameters");
        SetText(store, key, "DeviceInstance", device.instancePath);
    }
    return driverKey;
}

void RemoveDevice(registry::Store &store, const std::string &instancePath)
{
    const std::string instance = std::string(EnumKey) + "\\" + instancePath;
    // Read before the instance key that holds it is deleted below. Without a Driver value there is
    // no driver key to name, so that delete is skipped.
    const std::string driver = store.Text(instance, "Driver");
    if (!driver.empty())
        store.DeleteKey(std::string(ClassKey) + "\\" + driver);
    // The instance key does not list its interface classes, so every class is searched for entries
    // that name this device.
    for (const auto &cls : store.Subkeys(std::string(DeviceClassesKey))) {
        const std::string classPath = std::string(DeviceClassesKey) + "\\" + cls;
        for (const auto &entry : store.Subkeys(classPath)) {
            if (registry::Store::SameName(store.Text(classPath + "\\" + entry, "DeviceInstance"), instancePath))
                store.DeleteKey(classPath + "\\" + entry);
        }
    }
    store.DeleteKey(instance);
}

} // namespace devices
