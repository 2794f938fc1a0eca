// The device installation services over the emulated machine, until the
// user-mode device layer serves them: capture interfaces from the machine's
// interface list, hardware ids from the device's Enum key (or its instance
// path), "driver loaded" from a function driver on the device, and the
// imaging class from the Enum keys' ClassGUID with the driver key under
// Control\Class.

#include <algorithm>
#include <map>

#include "device_services.h"
#include "hardware_id.h"
#include "kernel/interfaces.h"
#include "kernel/machine.h"
#include "kernel/pnp_manager.h"
#include "streaming/ks.h"

namespace vfw {

namespace {

// Ends in a backslash so that an instance path can be appended directly; imagingDevices strips it
// to list the buses.
constexpr std::string_view enumKey = "Machine\\System\\CurrentControlSet\\Enum\\";
constexpr std::string_view classKey = "Machine\\System\\CurrentControlSet\\Control\\Class\\";
constexpr std::string_view imagingClass = "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

// The cut can fall inside an entry and leave the last one without its terminator, which
// HardwareIdListHolds allows for.
std::vector<uint8_t> limited(std::vector<uint8_t> bytes)
{
    if (bytes.size() > propertyBytes)
        bytes.resize(propertyBytes);
    return bytes;
}

// Text as the ANSI property calls give it, terminator included.
std::vector<uint8_t> ansi(const std::u16string &text)
{
    const std::string utf8 = registry::toUtf8(text);
    std::vector<uint8_t> bytes(utf8.begin(), utf8.end());
    bytes.push_back(0);
    return bytes;
}

// None means the value is missing. A value that is neither kind of text gives an empty list
// instead, and idsOfInstance then does not fall back. Two entries "A" and "B" become A, 0, B, 0,
// 0: five bytes, the last being the empty entry that ends the list.
std::optional<std::vector<uint8_t>> hardwareIds(registry::Store &store, const std::string &instance)
{
    const auto value = store.value(std::string(enumKey) + instance, "HardwareID");
    if (!value)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    if (const auto texts = value->asMultiString()) {
        for (const auto &text : *texts) {
            const auto entry = ansi(text);
            bytes.insert(bytes.end(), entry.begin(), entry.end());
        }
        bytes.push_back(0);
    } else if (const auto text = value->asString()) {
        bytes = ansi(*text);
    }
    return limited(bytes);
}

std::vector<uint8_t> idsOfInstance(registry::Store &store, const std::string &instance)
{
    if (auto ids = hardwareIds(store, instance))
        return *ids;
    // Without a HardwareID value, the instance path less its last part serves as the only id:
    // USB\VID_F1C7&PID_401A\5 gives USB\VID_F1C7&PID_401A. The two zeros end the entry and the
    // list. A path without a backslash is used whole.
    const size_t cut = instance.rfind('\\');
    std::vector<uint8_t> bytes(instance.begin(), cut == std::string::npos ? instance.end() : instance.begin() + cut);
    bytes.push_back(0);
    bytes.push_back(0);
    return limited(bytes);
}

class MachineDevices : public DeviceServices {
public:
    std::vector<CaptureDevice> captureDevices() override
    {
        kernel::Machine &machine = kernel::Machine::current();
        std::vector<CaptureDevice> found;
        // Maps each physical device to its position in found, so that several interfaces of one
        // device share one record.
        std::map<PDEVICE_OBJECT, size_t> index;
        for (const std::string &path : machine.interfaces().paths(ks::categoryCapture)) {
            const auto opened = machine.interfaces().resolve(registry::toUtf16(path));
            if (!opened)
                continue;
            // found.size() is the position a new record is about to take, so the record must be
            // pushed before anything else is added. For a device already seen, the stored position
            // is kept and only the path is appended.
            const auto [it, added] = index.try_emplace(opened->physicalDevice, found.size());
            if (added) {
                const std::string instance = machine.pnp().instancePath(opened->physicalDevice);
                // Something attached above the physical device object is taken as a loaded driver;
                // no other status bit is ever reported.
                const bool loaded = opened->physicalDevice->AttachedDevice != nullptr;
                found.push_back({idsOfInstance(machine.registry(), instance), loaded ? DN_DRIVER_LOADED : 0, {}});
            }
            found[it->second].interfacePaths.push_back(path);
        }
        return found;
    }

    std::vector<ImagingDevice> imagingDevices() override
    {
        kernel::Machine &machine = kernel::Machine::current();
        registry::Store &store = machine.registry();
        // Presence is judged by capture interfaces alone, so an imaging device without one is
        // listed as not present.
        std::vector<std::string> present;
        for (const std::string &path : machine.interfaces().paths(ks::categoryCapture)) {
            if (const auto opened = machine.interfaces().resolve(registry::toUtf16(path)))
                present.push_back(machine.pnp().instancePath(opened->physicalDevice));
        }
        std::vector<ImagingDevice> found;
        const std::string root(enumKey.substr(0, enumKey.size() - 1));
        // Instances lie three levels below Enum: bus, device, then number, as in USB,
        // VID_F1C7&PID_401A, 5. Joined with backslashes they form the instance path that add
        // compares with the present ones.
        for (const std::string &bus : store.subkeys(root)) {
            for (const std::string &device : store.subkeys(root + "\\" + bus)) {
                for (const std::string &number : store.subkeys(root + "\\" + bus + "\\" + device))
                    add(store, bus + "\\" + device + "\\" + number, present, found);
            }
        }
        return found;
    }

private:
    static void add(registry::Store &store, const std::string &instance, const std::vector<std::string> &present,
                    std::vector<ImagingDevice> &found)
    {
        const std::string key = std::string(enumKey) + instance;
        const auto cls = store.value(key, "ClassGUID");
        const auto clsText = cls ? cls->asString() : std::nullopt;
        if (!clsText || !SameWithoutCase(registry::toUtf8(*clsText), imagingClass))
            return;
        const bool plugged = std::any_of(present.begin(), present.end(),
                                         [&](const std::string &p) { return SameWithoutCase(p, instance); });
        // Unlike captureDevices, this does not fall back on the instance path: a missing
        // HardwareID leaves the list empty.
        ImagingDevice d{hardwareIds(store, instance).value_or(std::vector<uint8_t>{}), plugged, false, {}};
        const auto driver = store.value(key, "Driver");
        const auto driverText = driver ? driver->asString() : std::nullopt;
        if (driverText) {
            // The Driver text is a path relative to the Class key, usually a class GUID and a
            // four-digit number, and leads to the driver key.
            const auto name = store.value(std::string(classKey) + registry::toUtf8(*driverText), "RvHalServiceName");
            const auto nameText = name ? name->asString() : std::nullopt;
            if (nameText) {
                d.halServiceName = limited(ansi(*nameText));
                // Set only when both texts were read, which tells an unreadable name from an empty
                // one, whose bytes are a single zero.
                d.halServiceNameRead = true;
            }
        }
        // The device is listed even when its service name could not be read.
        found.push_back(std::move(d));
    }
};

// Not owned: services set here must outlive their use, or be replaced by null first.
DeviceServices *chosen = nullptr;

} // namespace

DeviceServices &CurrentDeviceServices()
{
    static MachineDevices machineDevices;
    // The choice is made at each call, so a reference obtained earlier does not follow a later
    // SetDeviceServices.
    return chosen != nullptr ? *chosen : machineDevices;
}

void SetDeviceServices(DeviceServices *services) { chosen = services; }

} // namespace vfw
