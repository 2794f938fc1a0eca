#pragma once

#include "platform/core/value.h"

#include <QString>
#include <span>

namespace desk {

// A card reader port name and the reader library's port number for it.
struct ReaderPort {
    const char *name;
    int number;
};

// The ports a reader can be set up on, in the order the setup window lists
// them ("COM1" to "COM8", "USB", "USB1" to "USB4", "KEYB", "PCSC").
std::span<const ReaderPort> ReaderPorts();

// The port number of a stored port name, compared trimmed and upper-cased.
// A Null, an empty text or an unknown name gives 0, the number of "COM1".
int GetReaderPortNumber(const core::Value &portName);

} // namespace desk
