#pragma once

// The reader through its own USB driver: a port with "backend = usb" plugs
// the simulated reader (card and security module from the port's profile)
// into the emulated USB bus, lets the driver Quendel start it, and opens the
// driver's interface through the emulated I/O manager, the card and the
// security module as two handles of this process.
//
// The machine (kernel emulation, bus, the loaded driver) is shared by every
// usb port open at a time and goes with the last. The driver is the
// library QUENDEL_DRIVER names, else libQuendel.so beside this library.

#include <memory>

#include "port_config.h"

namespace qrt {

std::unique_ptr<Backend> makeUsbBackend(const PortConfig &config, int32_t &error);

} // namespace qrt
