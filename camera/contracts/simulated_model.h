#pragma once

// What the process's emulated machine and a device model library (the
// camera's RvcamSim) agree on: the one export that makes the simulated
// device the machine plugs into its USB bus at boot, owned by the caller
// from then on. The model library defines the declaration; the machine binds
// it through the table.

#include "platform/usb/device.h"
#include "platform/win32/modules.h"

extern "C" usb::Device *CreateSimulatedDevice();

namespace simulated::exports {
inline constexpr win32::Export<decltype(CreateSimulatedDevice)> CreateSimulatedDevice{"CreateSimulatedDevice"};
} // namespace simulated::exports
