#pragma once

// RvcamVd, the camera's streaming minidriver, as its hosts see it: the
// driver entry the emulated kernel loads, the device it serves, the
// registry key it publishes its state under, its device property sets
// and their records, and the installation a test or a capture backend
// makes on an emulated machine.

#include <cstddef>
#include <memory>

#include "camera/contracts/camera_driver.h"
#include "platform/kernel/machine.h"
#include "platform/streaming/capture_host.h"
#include "platform/streaming/ks.h"
#include "platform/usb/bus.h"
#include "platform/usb/simulated_camera.h"

namespace rvcamvd {

constexpr const char *ServiceName = "RvcamVd";

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);

constexpr GUID CameraControlSet = ks::PropertySetCameraControl;
constexpr GUID VideoProcAmpSet = ks::PropertySetVideoProcAmp;
constexpr GUID VideoControlSet = {0x6A2E0670, 0x28E4, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
constexpr GUID VfwWdmKeySet = {0x0E179372, 0xADA0, 0x4F95, {0xAE, 0x93, 0x52, 0xF4, 0x0D, 0x95, 0x16, 0x8F}};

#pragma pack(push, 1)
struct VideoControlCaps {
    KSPROPERTY Property;
    ULONG StreamIndex;
    ULONG Capabilities;
};
static_assert(sizeof(VideoControlCaps) == 32);

struct VideoControlActualFrameRate {
    KSPROPERTY Property;
    ULONG StreamIndex;
    ULONG RangeIndex;
    LONG Width, Height;
    LONGLONG CurrentActualFrameRate;
    LONGLONG CurrentMaxAvailableFrameRate;
};
static_assert(sizeof(VideoControlActualFrameRate) == 56);

struct VideoControlFrameRates {
    KSPROPERTY Property;
    ULONG StreamIndex;
    ULONG RangeIndex;
    LONG Width, Height;
};
static_assert(sizeof(VideoControlFrameRates) == 40);

struct VideoControlMode {
    KSPROPERTY Property;
    ULONG StreamIndex;
    LONG Mode;
};
static_assert(sizeof(VideoControlMode) == 32);
#pragma pack(pop)

// A simulated camera with the bridge's register map whose frames are the
// pipeline's scene, exposed as its sensor registers say and coded in the
// raw format of the frame width the driver set; its EEPROM holds a valid
// image without defects.
std::unique_ptr<usb::SimulatedCamera> MakeSimulatedCamera(usb::SimulatedCamera::Options options = {});

// Installs and starts the driver on the machine: the settings key and the
// still folder the installation makes, the driver loaded as "RvcamVd"
// (once a machine), the camera plugged into the bus named as the port
// options say (DeviceName when they name none),
// added and started. The camera stays the bus's; out: its device object.
// A camera that fails to start leaves the status and no adapter.
struct Installation {
    PDRIVER_OBJECT driver = nullptr;
    PDEVICE_OBJECT physicalDevice = nullptr;
    usb::SimulatedCamera *camera = nullptr;
};
NTSTATUS Install(kernel::Machine &machine, usb::Bus &bus, std::unique_ptr<usb::SimulatedCamera> camera,
                 Installation &installed, usb::PortOptions port = {});

// The capture pin's format i (0 .. 7: I420 at 352, 320, 176, 160, then
// RGB24 at the same sizes) as an open format, with its default interval
// or the one given.
std::vector<uint8_t> CaptureFormat(unsigned index, LONGLONG interval = 0);
// The pin's data range i as a client sends it for an intersection.
std::vector<uint8_t> CaptureRange(unsigned index);

} // namespace rvcamvd
