/*
 * Turns a stored port name into its number by searching one fixed table, which ReaderPorts also
 * hands out as the list.
 */
#include "desk/common/reader_port.h"

#include "platform/core/text.h"

namespace desk {

namespace {
// Numbers of the reader library's port enumeration.
constexpr ReaderPort Ports[] = {
    {"COM1", 0}, {"COM2", 1},  {"COM3", 2},  {"COM4", 3},  {"COM5", 4},  {"COM6", 5},  {"COM7", 6},  {"COM8", 7},
    {"USB", 15}, {"USB1", 15}, {"USB2", 30}, {"USB3", 31}, {"USB4", 32}, {"KEYB", 16}, {"PCSC", 20},
};
} // namespace

std::span<const ReaderPort> ReaderPorts() { return Ports; }

int GetReaderPortNumber(const core::Value &portName)
{
    if (portName.IsNull())
        return 0;
    // Only the outer spaces go: " com3 " becomes "COM3" and gives 2, while "USB 1" matches no row.
    const QString name = core::Trim(portName.ToString()).toUpper();
    for (const ReaderPort &port : Ports) {
        if (name == QLatin1String(port.name))
            return port.number;
    }
    return 0;
}

} // namespace desk
