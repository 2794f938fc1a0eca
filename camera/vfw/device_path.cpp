/*
 * Finds the camera's capture interface path and has the HAL service driver store it in the
 * mapper's key. WriteDevicePath depends on two separate device searches, one over the capture
 * interfaces for the path and one over the imaging class for the service's name. It then sends the
 * service three calls in order: open key, set value, close key. The key handle in the first answer
 * is carried into the other two.
 */
#include "camera/vfw/device_path.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#include "camera/common/hardware_id.h"
#include "camera/vfw/hal_client.h"
#include "camera/vfw/service_name.h"
#include "platform/devices/device_sets.h"
#include "platform/kernel/registry_api.h"
#include "platform/kernel/user_memory.h"
#include "platform/streaming/ks.h"
#include "platform/win32/last_error.h"

namespace vfw {

namespace {

using halservice::HalServiceRequest;
using rvcam::common::HardwareIdListHolds;
using rvcamvd::HardwareId;

// How many bytes of a hardware-id list or of the service's name are read.
constexpr DWORD PropertyBytes = 259;

// The interface path field the path is copied into: 259 characters at
// most, zero-filled.
using PathField = std::array<char, MAX_PATH>;

// A device set for the scope's life.
class DeviceSet {
public:
    DeviceSet(const GUID &cls, DWORD flags) : set_(win32::SetupDiGetClassDevsA(&cls, nullptr, nullptr, flags)) {}
    ~DeviceSet()
    {
        if (Valid())
            win32::SetupDiDestroyDeviceInfoList(set_);
    }
    // A copy would destroy the same device list a second time.
    DeviceSet(const DeviceSet &) = delete;
    DeviceSet &operator=(const DeviceSet &) = delete;

    // SetupAPI reports a failed set as INVALID_HANDLE_VALUE, so a test for null would let a
    // failure through.
    bool Valid() const { return set_ != INVALID_HANDLE_VALUE; }
    HDEVINFO Handle() const { return set_; }

    // The next element; FALSE past the last.
    bool Device(DWORD index, win32::SP_DEVINFO_DATA &device) const
    {
        // SetupAPI checks the size field before it fills the record, so it is set anew for each
        // element.
        device = {sizeof device, {}, 0, 0};
        return win32::SetupDiEnumDeviceInfo(set_, index, &device);
    }

    bool HoldsCamera(win32::SP_DEVINFO_DATA &device) const
    {
        std::array<BYTE, PropertyBytes> ids{};
        DWORD required = 0;
        if (!win32::SetupDiGetDeviceRegistryPropertyA(set_, &device, win32::SPDRP_HARDWAREID, nullptr, ids.data(),
                                                      ids.size(), &required))
            return false;
        // The size reported can exceed the buffer, so the view is capped at the 259 bytes that
        // exist.
        return HardwareIdListHolds(std::span(ids.data(), std::min<size_t>(required, ids.size())), HardwareId);
    }

private:
    HDEVINFO set_;
};

bool DriverLoaded(const win32::SP_DEVINFO_DATA &device)
{
    ULONG status = 0, problem = 0;
    return win32::CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0) == win32::CR_SUCCESS &&
           (status & win32::DN_DRIVER_LOADED) != 0;
}

std::optional<std::string> FirstInterfacePath(const DeviceSet &set, win32::SP_DEVINFO_DATA &device)
{
    win32::SP_DEVICE_INTERFACE_DATA found{sizeof found, {}, 0, 0};
    if (!win32::SetupDiEnumDeviceInterfaces(set.Handle(), &device, &ks::CategoryCapture, 0, &found))
        return std::nullopt;
    DWORD required = 0;
    // Called without a buffer, this fails by design and only reports the size needed, so its
    // result is ignored.
    win32::SetupDiGetDeviceInterfaceDetailA(set.Handle(), &found, nullptr, 0, &required, nullptr);
    if (required <= offsetof(win32::SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath))
        return std::nullopt;
    // The structure's padded size can be larger than the size asked for; taking the larger keeps
    // the header inside the block.
    std::vector<uint8_t> block(std::max<size_t>(required, sizeof(win32::SP_DEVICE_INTERFACE_DETAIL_DATA_A)));
    auto *detail = reinterpret_cast<win32::SP_DEVICE_INTERFACE_DETAIL_DATA_A *>(block.data());
    // This is the size of the fixed structure, not of the block; SetupAPI refuses any other value.
    detail->cbSize = sizeof *detail;
    if (!win32::SetupDiGetDeviceInterfaceDetailA(set.Handle(), &found, detail, required, nullptr, nullptr))
        return std::nullopt;
    const char *path = detail->DevicePath;
    // The search for the zero byte stops at the block's end or after 259 characters, whichever
    // comes first. WriteDevicePath relies on that limit when it copies the path into its field.
    const size_t room = block.size() - offsetof(win32::SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    return std::string(path, std::find(path, path + std::min<size_t>(room, MAX_PATH - 1), '\0'));
}

// The service named in the driver key of the first present imaging device
// holding the camera's id. An unplugged camera stays installed with what
// its last installation wrote; only a present one names the service that
// serves this load.
std::optional<std::string> HalServiceName()
{
    const DeviceSet set(win32::GUID_DEVCLASS_IMAGE, win32::DIGCF_PRESENT);
    win32::SP_DEVINFO_DATA device;
    for (DWORD i = 0; set.Valid() && set.Device(i, device); ++i) {
        if (!set.HoldsCamera(device))
            continue;
        HKEY key = win32::SetupDiOpenDevRegKey(set.Handle(), &device, win32::DICS_FLAG_GLOBAL, 0, win32::DIREG_DRV,
                                               KEY_READ);
        // The first matching device decides: if its key or value cannot be read, the search ends
        // without trying another.
        if (key == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE))
            return std::nullopt;
        std::array<BYTE, PropertyBytes> name{};
        DWORD size = name.size();
        const LONG read = win32::RegQueryValueExA(key, "RvHalServiceName", nullptr, nullptr, name.data(), &size);
        // Closed before the result is looked at, so the failing return does not leak the key.
        win32::RegCloseKey(key);
        if (read != static_cast<LONG>(win32::ERROR_SUCCESS))
            return std::nullopt;
        return PlainServiceName(std::span(name.data(), std::min<size_t>(size, name.size())));
    }
    return std::nullopt;
}

// Text too long for the record is cut to leave one byte, which the zero-filled record keeps as the
// terminator. TextLength leaves that terminator out.
HalServiceRequest WithText(std::string_view text)
{
    HalServiceRequest r{};
    const size_t n = std::min(text.size(), sizeof r.Text - 1);
    std::memcpy(r.Text, text.data(), n);
    r.TextLength = static_cast<uint32_t>(n);
    return r;
}

} // namespace

std::optional<std::string> CaptureInterfacePath()
{
    const DeviceSet set(ks::CategoryCapture, win32::DIGCF_PRESENT | win32::DIGCF_DEVICEINTERFACE);
    win32::SP_DEVINFO_DATA device;
    for (DWORD i = 0; set.Valid() && set.Device(i, device); ++i) {
        if (!set.HoldsCamera(device) || !DriverLoaded(device))
            continue;
        // A matching device that yields no path is passed over, and the search goes on to the next
        // one.
        if (auto path = FirstInterfacePath(set, device))
            return path;
    }
    return std::nullopt;
}

bool WriteDevicePath()
{
    const auto path = CaptureInterfacePath();
    if (!path)
        return false;
    const auto name = HalServiceName();
    if (!name)
        return false;
    auto service = HalClient::Open(*name);
    if (!service)
        return false;

    // The service takes the kernel's registry name, in which \Registry\Machine stands for
    // HKEY_LOCAL_MACHINE.
    const auto opened = service->Call(halservice::IOCTL_HALSVC_OPEN_KEY,
                                      WithText(std::string("\\Registry\\Machine\\") + MapperKey));
    if (!opened || opened->Result != halservice::HalResultDone || opened->KeyOut == 0)
        return false;

    // The field holds 260 characters and the path at most 259, so at least one zero always follows
    // the text.
    PathField field{};
    std::copy(path->begin(), path->end(), field.begin());
    // The request carries only an address into this mapping, so the mapping has to live until the
    // set call has returned.
    const kernel::MappedUserBuffer mapped(PsGetCurrentProcess(),
                                          std::span(reinterpret_cast<const uint8_t *>(field.data()), field.size()));
    HalServiceRequest set = WithText(DevicePathValue);
    set.KeyHandle = opened->KeyOut;
    set.ValueType = REG_SZ;
    set.DataSize = static_cast<uint32_t>(path->size());
    set.DataAddress = mapped.Address();
    const auto written = service->Call(halservice::IOCTL_HALSVC_SET_VALUE, set);

    HalServiceRequest close{};
    close.KeyHandle = opened->KeyOut;
    // The key is closed whether or not the value was set, and the outcome of closing does not
    // change the result.
    service->Call(halservice::IOCTL_HALSVC_CLOSE_KEY, close);
    return written && written->Result == halservice::HalResultDone;
}

} // namespace vfw
