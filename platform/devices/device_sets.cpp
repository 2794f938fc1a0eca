/*
 * Keeps the process's device information sets: lists of devices and interfaces taken from the
 * registry and the Plug and Play manager. SetupDiGetClassDevsA builds a set and returns a handle;
 * the enumeration calls hand out device numbers and interface positions, and the detail, property
 * and key calls take those back to find the device or interface. Shared state sits in one Sets
 * object behind one mutex. Helpers taking a Set or Sets expect it to be held, while the property
 * and key calls copy what they need and release it before opening registry keys.
 */
#include "platform/devices/device_sets.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/kernel/interfaces.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/registry/value.h"
#include "platform/win32/handle_table.h"

namespace win32 {

namespace {

struct Element {
    std::string instance;
    GUID cls;
    DEVINST devInst;
};

// Here cls is the interface class, while an Element's cls is the setup class; instance ties the
// two together.
struct Interface {
    std::string path; // user mode's "\\?\..."
    GUID cls;
    std::string instance;
    bool active = true; // enabled, not only installed
};

// Interfaces are only appended, since callers hold their positions in
// SP_DEVICE_INTERFACE_DATA::Reserved; removing or reordering them would make those point at
// others.
struct Set {
    std::vector<Element> elements;
    std::vector<Interface> interfaces;
};

struct Sets {
    std::mutex mutex;
    std::map<HDEVINFO, Set> open;
    // Handles count up and are not reused: the first set gets 0x5004, the next 0x5008, so a stale
    // handle finds no set.
    uintptr_t next = 0x5004;
    // Calls of SetupDiGetClassDevsA left until one is made to fail; 0 means none.
    size_t failIn = 0;
    // Device node numbers stay with their instance path for the process.
    std::map<std::string, DEVINST, registry::Store::Less> devInsts;
    // Indexed by device number, the reverse of devInsts. The blank first entry keeps 0 from naming
    // a device.
    std::vector<std::string> instances{""};
};

Sets &sets()
{
    static Sets s;
    return s;
}

bool SameGuid(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Gives an instance the same number each time: the first device gets 1, as the blank entry is
// already there, the next 2. Nothing removes entries, so a number outlives the set it came from.
DEVINST DevInstOf(Sets &s, const std::string &instance)
{
    const auto it = s.devInsts.find(instance);
    if (it != s.devInsts.end())
        return it->second;
    const auto number = static_cast<DEVINST>(s.instances.size());
    s.instances.push_back(instance);
    s.devInsts[instance] = number;
    return number;
}

// The instance path of the device behind an enabled interface path, while
// the Plug and Play manager knows the device; with it the physical device.
std::string InstanceBehind(kernel::Machine &machine, const std::string &path, PDEVICE_OBJECT *physicalDevice)
{
    const auto opened = machine.Interfaces().Resolve(registry::ToUtf16(path));
    if (!opened)
        return {};
    const std::string instance = machine.Pnp().InstancePath(opened->physicalDevice);
    if (!instance.empty() && physicalDevice != nullptr)
        *physicalDevice = opened->physicalDevice;
    return instance;
}

// The interface classes setup recorded for a device.
std::vector<GUID> InterfaceClasses(const registry::Store &store, const std::string &instance)
{
    std::vector<GUID> out;
    const std::string root(devices::DeviceClassesKey);
    for (const auto &cls : store.Subkeys(root)) {
        const auto guid = devices::ParseGuid(cls);
        if (!guid)
            continue;
        for (const auto &entry : store.Subkeys(root + "\\" + cls)) {
            if (registry::Store::SameName(store.Text(root + "\\" + cls + "\\" + entry, "DeviceInstance"), instance)) {
                out.push_back(*guid);
                // One entry is enough: a device with several interfaces of a class must list the
                // class once.
                break;
            }
        }
    }
    return out;
}

// The physical device of a present device, or none.
PDEVICE_OBJECT PresentDevice(kernel::Machine &machine, const std::string &instance)
{
    // Presence is judged by interfaces alone: one of the classes recorded for the device must have
    // an enabled path that leads back to it. A device with no enabled interface counts as absent.
    for (const GUID &cls : InterfaceClasses(machine.Registry(), instance)) {
        for (const auto &path : machine.Interfaces().Paths(cls)) {
            PDEVICE_OBJECT physicalDevice = nullptr;
            if (registry::Store::SameName(InstanceBehind(machine, path, &physicalDevice), instance))
                return physicalDevice;
        }
    }
    return nullptr;
}

// The interfaces of a class setup recorded for installed devices: the
// user-mode path and the instance path of each.
std::vector<std::pair<std::string, std::string>> InstalledInterfaces(const registry::Store &store, const GUID &cls)
{
    std::vector<std::pair<std::string, std::string>> out;
    const std::string classPath = std::string(devices::DeviceClassesKey) + "\\" + devices::GuidText(cls);
    const std::string_view keyPrefix = "##?#";
    for (const auto &entry : store.Subkeys(classPath)) {
        const std::string instance = store.Text(classPath + "\\" + entry, "DeviceInstance");
        // An entry counts only while its device still has a ClassGUID under Enum, the same test
        // Installed makes.
        if (instance.empty() || !entry.starts_with(keyPrefix) ||
            !store.value(std::string(devices::EnumKey) + "\\" + instance, "ClassGUID"))
            continue;
        out.emplace_back("\\\\?\\" + entry.substr(keyPrefix.size()), instance);
    }
    return out;
}

GUID SetupClassOf(const registry::Store &store, const std::string &instance)
{
    const auto guid = devices::ParseGuid(store.Text(std::string(devices::EnumKey) + "\\" + instance, "ClassGUID"));
    return guid ? *guid : GUID{};
}

// Every installed instance path: the keys three levels under Enum.
std::vector<std::string> Installed(const registry::Store &store)
{
    std::vector<std::string> out;
    const std::string root(devices::EnumKey);
    for (const auto &enumerator : store.Subkeys(root)) {
        for (const auto &id : store.Subkeys(root + "\\" + enumerator)) {
            for (const auto &instance : store.Subkeys(root + "\\" + enumerator + "\\" + id)) {
                const std::string path = enumerator + "\\" + id + "\\" + instance;
                if (store.value(root + "\\" + path, "ClassGUID"))
                    out.push_back(path);
            }
        }
    }
    return out;
}

// The pointer is good only while the caller holds the mutex, since another thread may destroy the
// set.
Set *FindSet(Sets &s, HDEVINFO set)
{
    const auto it = s.open.find(set);
    if (it == s.open.end())
        return Fail<Set *>(ERROR_INVALID_HANDLE);
    return &it->second;
}

// Only DevInst is compared, so a changed ClassGuid makes no difference. A null or wrongly sized
// structure gives ERROR_INVALID_USER_BUFFER, a device outside this set ERROR_INVALID_PARAMETER.
const Element *FindElement(Set &set, const SP_DEVINFO_DATA *device)
{
    if (device == nullptr || device->cbSize != sizeof(SP_DEVINFO_DATA))
        return Fail<const Element *>(ERROR_INVALID_USER_BUFFER);
    for (const auto &e : set.elements) {
        if (e.devInst == device->DevInst)
            return &e;
    }
    return Fail<const Element *>(ERROR_INVALID_PARAMETER);
}

// The instance path of a set's element, read under the sets' lock; none,
// with the last error set, when the set or the element is not known.
std::optional<std::string> ElementInstance(HDEVINFO handle, const SP_DEVINFO_DATA *device)
{
    Sets &s = sets();
    const std::lock_guard lock(s.mutex);
    Set *set = FindSet(s, handle);
    const Element *element = set != nullptr ? FindElement(*set, device) : nullptr;
    if (element == nullptr)
        return std::nullopt;
    // A copy, because the lock ends here and the set may be destroyed while the caller reads the
    // registry.
    return element->instance;
}

void Fill(SP_DEVINFO_DATA *device, const Element &e)
{
    device->ClassGuid = e.cls;
    device->DevInst = e.devInst;
    device->Reserved = 0;
}

std::string_view PropertyName(DWORD property)
{
    switch (property) {
    case SPDRP_DEVICEDESC: return "DeviceDesc";
    case SPDRP_HARDWAREID: return "HardwareID";
    case SPDRP_COMPATIBLEIDS: return "CompatibleIDs";
    case SPDRP_SERVICE: return "Service";
    case SPDRP_CLASS: return "Class";
    case SPDRP_CLASSGUID: return "ClassGUID";
    case SPDRP_DRIVER: return "Driver";
    case SPDRP_MFG: return "Mfg";
    case SPDRP_FRIENDLYNAME: return "FriendlyName";
    default: return {};
    }
}

// Failure to open a key is reported as INVALID_HANDLE_VALUE, so a null test would miss it.
HKEY InvalidKey() { return reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE); }

// The path must start with MachineRoot, which is cut off with the backslash after it. The caller
// closes the key.
HKEY OpenUserKey(const std::string &storePath, REGSAM access)
{
    // The store's "Machine\..." is HKEY_LOCAL_MACHINE's "...".
    const std::string subKey = storePath.substr(std::string_view(registry::MachineRoot).size() + 1);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, access, &key) != ERROR_SUCCESS)
        return InvalidKey();
    return key;
}

} // namespace

// Builds a set in one of two ways. With DIGCF_DEVICEINTERFACE it starts from the interfaces of the
// class and derives their devices, ignoring the enumerator; otherwise it filters the installed
// devices by setup class, enumerator and presence. Finding nothing still gives a valid handle, to
// an empty set. The caller releases the handle with SetupDiDestroyDeviceInfoList.
HDEVINFO SetupDiGetClassDevsA(const GUID *classGuid, LPCSTR enumerator, HWND, DWORD flags)
{
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    Sets &s = sets();
    {
        const std::lock_guard lock(s.mutex);
        // With failIn at 2 the first call lowers it to 1 and goes on; the second reaches 0, and
        // clearing machine makes it fail with ERROR_INVALID_DATA. At 0 the countdown is off, so
        // later calls are not affected.
        if (s.failIn != 0 && --s.failIn == 0)
            machine = nullptr;
    }
    const bool interfaces = flags & DIGCF_DEVICEINTERFACE;
    const bool allClasses = flags & DIGCF_ALLCLASSES;
    if (machine == nullptr || (classGuid == nullptr && !allClasses) || (interfaces && classGuid == nullptr)) {
        SetLastError(machine == nullptr ? ERROR_INVALID_DATA : ERROR_INVALID_FLAGS);
        return INVALID_HANDLE_VALUE;
    }
    const registry::Store &store = machine->Registry();
    Set set;
    std::vector<std::string> instances;
    if (interfaces) {
        // The first entry for a path wins, so an enabled interface stays active when the recorded
        // ones name it again. A device with several interfaces becomes one element.
        const auto add = [&](const std::string &path, const std::string &instance, bool active) {
            for (const auto &i : set.interfaces) {
                if (registry::Store::SameName(i.path, path))
                    return;
            }
            set.interfaces.push_back({path, *classGuid, instance, active});
            bool known = false;
            for (const auto &i : instances)
                known = known || registry::Store::SameName(i, instance);
            if (!known)
                instances.push_back(instance);
        };
        for (const auto &path : machine->Interfaces().Paths(*classGuid)) {
            const std::string instance = InstanceBehind(*machine, path, nullptr);
            if (!instance.empty())
                add(path, instance, true);
        }
        // Without DIGCF_PRESENT the interfaces setup recorded count too,
        // after the enabled ones, while their device is installed.
        if (!(flags & DIGCF_PRESENT)) {
            for (const auto &[path, instance] : InstalledInterfaces(store, *classGuid))
                add(path, instance, false);
        }
    } else {
        for (const auto &instance : Installed(store)) {
            if (!allClasses && !SameGuid(SetupClassOf(store, instance), *classGuid))
                continue;
            // The enumerator is the path's first part: USB for USB\A\1.
            if (enumerator != nullptr &&
                !registry::Store::SameName(instance.substr(0, instance.find('\\')), enumerator))
                continue;
            if ((flags & DIGCF_PRESENT) && PresentDevice(*machine, instance) == nullptr)
                continue;
            instances.push_back(instance);
        }
    }
    // The set was a local until now; device numbers, the next handle and the open sets are shared
    // and need the lock.
    const std::lock_guard lock(s.mutex);
    for (const auto &instance : instances)
        set.elements.push_back({instance, SetupClassOf(store, instance), DevInstOf(s, instance)});
    const auto handle = reinterpret_cast<HDEVINFO>(s.next);
    s.next += 4;
    s.open[handle] = std::move(set);
    return handle;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set)
{
    Sets &s = sets();
    return CloseHandleIn(s.mutex, s.open, set);
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD index, SP_DEVINFO_DATA *device)
{
    Sets &s = sets();
    const std::lock_guard lock(s.mutex);
    Set *set = FindSet(s, handle);
    if (set == nullptr)
        return FALSE;
    if (device == nullptr || device->cbSize != sizeof(SP_DEVINFO_DATA))
        return Fail(ERROR_INVALID_USER_BUFFER);
    if (index >= set->elements.size())
        return Fail(ERROR_NO_MORE_ITEMS);
    Fill(device, set->elements[index]);
    return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO handle, SP_DEVINFO_DATA *device, DWORD property, LPDWORD type,
                                       LPBYTE buffer, DWORD size, LPDWORD required)
{
    const std::optional<std::string> found = ElementInstance(handle, device);
    if (!found)
        return FALSE;
    const std::string &instance = *found;
    const std::string_view name = PropertyName(property);
    if (name.empty())
        return Fail(ERROR_INVALID_PARAMETER);
    const HKEY key = OpenUserKey(std::string(devices::EnumKey) + "\\" + instance, KEY_READ);
    if (key == InvalidKey())
        return Fail(ERROR_INVALID_DATA);
    const std::string valueName(name);
    DWORD valueType = 0, needed = 0;
    // The first query only learns the size, the second fetches the data. If the first fails, its
    // error is kept and the second is skipped.
    LONG result = RegQueryValueExA(key, valueName.c_str(), nullptr, &valueType, nullptr, &needed);
    std::vector<BYTE> data(needed);
    if (result == ERROR_SUCCESS)
        result = RegQueryValueExA(key, valueName.c_str(), nullptr, &valueType, data.data(), &needed);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return Fail(ERROR_INVALID_DATA);
    // Texts are handed out terminated, whatever was stored.
    if ((valueType == REG_SZ || valueType == REG_MULTI_SZ) && (data.empty() || data.back() != 0))
        data.push_back(0);
    // Type and size are written before the buffer is checked, so a caller can ask with a null
    // buffer first. A text read as the three bytes USB grows to 4 with its terminator, and a
    // 3-byte buffer is then refused.
    if (type != nullptr)
        *type = valueType;
    if (required != nullptr)
        *required = static_cast<DWORD>(data.size());
    if (buffer == nullptr || size < data.size())
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, data.data(), data.size());
    return TRUE;
}

// Finds the interface of a class at the given index, narrowed to one device when device is given.
// The caller receives its position in the set, which SetupDiGetDeviceInterfaceDetailA and
// SetupDiOpenDeviceInterfaceRegKey need.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO handle, SP_DEVINFO_DATA *device, const GUID *interfaceClass, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA *interfaceData)
{
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    Sets &s = sets();
    const std::lock_guard lock(s.mutex);
    Set *set = FindSet(s, handle);
    if (set == nullptr)
        return FALSE;
    if (interfaceClass == nullptr || interfaceData == nullptr ||
        interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return Fail(ERROR_INVALID_USER_BUFFER);
    const Element *only = nullptr;
    if (device != nullptr && (only = FindElement(*set, device)) == nullptr)
        return FALSE;
    // The set learns the interfaces of a class when first asked for them.
    if (machine != nullptr) {
        // Paths already in the set are skipped, so repeated calls, one per index, add nothing
        // twice.
        for (const auto &path : machine->Interfaces().Paths(*interfaceClass)) {
            bool known = false;
            for (const auto &i : set->interfaces)
                known = known || registry::Store::SameName(i.path, path);
            if (known)
                continue;
            const std::string instance = InstanceBehind(*machine, path, nullptr);
            for (const auto &e : set->elements) {
                // Only interfaces of devices that are elements of this set are taken in.
                if (registry::Store::SameName(e.instance, instance)) {
                    set->interfaces.push_back({path, *interfaceClass, instance});
                    break;
                }
            }
        }
    }
    DWORD seen = 0;
    for (size_t i = 0; i < set->interfaces.size(); ++i) {
        const Interface &candidate = set->interfaces[i];
        if (!SameGuid(candidate.cls, *interfaceClass) ||
            (only != nullptr && !registry::Store::SameName(candidate.instance, only->instance)))
            continue;
        // Here seen counts matches and i counts all interfaces. With classes A, B, A and index 1
        // for A, the match is at i = 2, and 2 goes into Reserved.
        if (seen++ == index) {
            interfaceData->InterfaceClassGuid = candidate.cls;
            interfaceData->Flags = candidate.active ? SPINT_ACTIVE : 0;
            interfaceData->Reserved = i;
            return TRUE;
        }
    }
    return Fail(ERROR_NO_MORE_ITEMS);
}

// Turns a position back into its path. A call with a null detail fails with
// ERROR_INSUFFICIENT_BUFFER but leaves the size in required, for a second call with a buffer.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO handle, SP_DEVICE_INTERFACE_DATA *interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A *detail, DWORD size, LPDWORD required,
                                      SP_DEVINFO_DATA *device)
{
    Sets &s = sets();
    const std::lock_guard lock(s.mutex);
    Set *set = FindSet(s, handle);
    if (set == nullptr)
        return FALSE;
    if (interfaceData == nullptr || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
        interfaceData->Reserved >= set->interfaces.size())
        return Fail(ERROR_INVALID_PARAMETER);
    const Interface &found = set->interfaces[interfaceData->Reserved];
    // Measured from the offset of DevicePath, since sizeof would also count its placeholder
    // character and any padding. With the offset at 4, a path of 20 characters needs 4 + 20 + 1 =
    // 25 bytes.
    const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) +
                                            found.path.size() + 1);
    if (required != nullptr)
        *required = needed;
    if (detail != nullptr && detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
        return Fail(ERROR_INVALID_USER_BUFFER);
    if (detail == nullptr || size < needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(detail->DevicePath, found.path.c_str(), found.path.size() + 1);
    // The device is an extra: a structure of the wrong size is left alone and the call still
    // succeeds.
    if (device != nullptr && device->cbSize == sizeof(SP_DEVINFO_DATA)) {
        for (const auto &e : set->elements) {
            if (registry::Store::SameName(e.instance, found.instance))
                Fill(device, e);
        }
    }
    return TRUE;
}

// Opens one of two keys: for DIREG_DEV the Device Parameters under the instance key, for DIREG_DRV
// the key that the instance's Driver value names under ClassKey. The unnamed arguments have no
// effect. The caller closes the key.
HKEY SetupDiOpenDevRegKey(HDEVINFO handle, SP_DEVINFO_DATA *device, DWORD, DWORD, DWORD keyType, REGSAM access)
{
    const std::optional<std::string> found = ElementInstance(handle, device);
    if (!found)
        return InvalidKey();
    const std::string &instance = *found;
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    if (machine == nullptr || (keyType != DIREG_DEV && keyType != DIREG_DRV)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return InvalidKey();
    }
    const std::string enumPath = std::string(devices::EnumKey) + "\\" + instance;
    if (keyType == DIREG_DEV)
        return OpenUserKey(enumPath + "\\Device Parameters", access);
    const std::string driver = machine->Registry().Text(enumPath, "Driver");
    // Without this check an empty Driver would lead to the class root itself.
    if (driver.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return InvalidKey();
    }
    return OpenUserKey(std::string(devices::ClassKey) + "\\" + driver, access);
}

// Copies the interface under the lock and opens its key after letting go. The key path is built
// from class and instance, not from the user-mode path.
HKEY SetupDiOpenDeviceInterfaceRegKey(HDEVINFO handle, SP_DEVICE_INTERFACE_DATA *interfaceData, DWORD, REGSAM access)
{
    Interface found;
    {
        Sets &s = sets();
        const std::lock_guard lock(s.mutex);
        Set *set = FindSet(s, handle);
        if (set == nullptr)
            return InvalidKey();
        if (interfaceData == nullptr || interfaceData->Reserved >= set->interfaces.size()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return InvalidKey();
        }
        found = set->interfaces[interfaceData->Reserved];
    }
    return OpenUserKey(std::string(devices::DeviceClassesKey) + "\\" + devices::GuidText(found.cls) + "\\" +
                           devices::InterfaceKeyName(found.instance, found.cls) + "\\Device Parameters",
                       access);
}

CONFIGRET CM_Get_DevNode_Status(ULONG *status, ULONG *problem, DEVINST device, ULONG)
{
    if (status == nullptr || problem == nullptr)
        return CR_INVALID_POINTER;
    std::string instance;
    {
        Sets &s = sets();
        const std::lock_guard lock(s.mutex);
        // Number 0 is the blank entry and is refused like numbers not handed out yet.
        if (device == 0 || device >= s.instances.size())
            return CR_INVALID_DEVNODE;
        instance = s.instances[device];
    }
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    // An installation that could not start the device marks it as waiting
    // for the system's restart.
    if (machine != nullptr) {
        // Looked at before presence, because a device that did not start may have no enabled
        // interface and would be reported as missing.
        const auto restart = machine->Registry().value(std::string(devices::EnumKey) + "\\" + instance, "NeedsRestart");
        if (restart && restart->AsDword() == 1u) {
            *status = DN_NEED_RESTART;
            *problem = 0;
            return CR_SUCCESS;
        }
    }
    const PDEVICE_OBJECT physicalDevice = machine != nullptr ? PresentDevice(*machine, instance) : nullptr;
    // A present device is reported as started; DN_DRIVER_LOADED is added only when another device
    // object is attached to its physical one.
    if (physicalDevice == nullptr)
        return CR_NO_SUCH_DEVNODE;
    *status = DN_STARTED | (physicalDevice->AttachedDevice != nullptr ? DN_DRIVER_LOADED : 0);
    *problem = 0;
    return CR_SUCCESS;
}

size_t DeviceSetLedger::OpenSets()
{
    Sets &s = sets();
    const std::lock_guard lock(s.mutex);
    return s.open.size();
}

// Arms the countdown in SetupDiGetClassDevsA: 1 fails the next call, 3 the third from now, 0 turns
// it off.
void DeviceSetLedger::FailNthSet(size_t nth)
{
    Sets &s = sets();
    const std::lock_guard lock(s.mutex);
    s.failIn = nth;
}

} // namespace win32
