#pragma once

// A camera's property table of our own, for tests of the proxy and of the
// simulated filter while no camera driver answers: brightness (0..255,
// default 128, manual) and white balance (0..20, default 10, automatic or
// manual) of the proc-amp set, exposure (0..1) of the camera-control set,
// and a custom set of 1136-byte requests whose item 5 keeps a value. The
// table and its handler serve the tiny minidriver below, which plugs the
// table into the stream class, and the simulated camera, which calls them
// in process.

#include <atomic>
#include <span>

#include "camera/contracts/camera_driver.h"
#include "platform/streaming/ks_property.h"

namespace filters::testing {

// The camera driver's own set and record, so that the bridge talks to this
// table as to the driver.
inline constexpr GUID TestCustomSet = rvcamvd::CustomCameraSet;
constexpr ULONG TestCustomBytes = sizeof(rvcamvd::CustomCameraProperty);

struct TestCameraState {
    std::atomic<LONG> brightness{128};
    std::atomic<LONG> whiteBalance{10};
    std::atomic<ULONG> whiteBalanceFlags{2};
    std::atomic<LONG> exposure{0};
    std::atomic<LONG> custom{0};
    // Requests the handler saw.
    std::atomic<int> requests{0};
};

TestCameraState &testCameraState();
void ResetTestCamera();

std::span<const KSPROPERTY_SET> TestCameraTable();
// The handler of one request that passed the table.
NTSTATUS TestCameraHandler(bool set, STREAM_PROPERTY_DESCRIPTOR &descriptor, ULONG &transferred);

// The tiny minidriver's entry, for Machine::LoadDriver: one capture pin
// that opens nothing, the video and capture categories, the table above.
NTSTATUS TestCameraDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);

} // namespace filters::testing
