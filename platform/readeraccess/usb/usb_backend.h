#pragma once

// The reader through its own USB driver: a port with "backend = usb" plugs
// the simulated reader (card and security module from the port's profile)
// into the emulated USB bus, lets the driver Quendel start it, and opens the
// driver's interface through the emulated I/O manager, the card and the
// security module as two handles of this process.
//
// The machine is the process's one (services/process_machine.h), which
// other components of the process share; the driver starts by its service
// name, "Quendel", which the reader's installation leaves on the machine.
// The readers stay until the process ends: a closed port's reader stays
// plugged in, with its chips, for the next port of the same profile, as a
// real reader stays on the desk.

#include <memory>

#include "platform/readeraccess/port_config.h"

namespace qrt {

std::unique_ptr<Backend> MakeUsbBackend(const PortConfig &config, int32_t &error);

} // namespace qrt
