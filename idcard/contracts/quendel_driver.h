#pragma once

// What the reader's driver Quendel and the reader access layer's usb ports
// agree on: the service the reader's installation leaves, the device
// interface the driver registers for each reader, and the file name that
// opens a pipe on it.

#include <string_view>

#include "platform/kernel/types.h"

namespace quendel {

constexpr const char *ServiceName = "Quendel";

// {F47A8BA0-5149-11D2-AF66-006097DD0314}
inline constexpr GUID ReaderDeviceInterface = {
    0xF47A8BA0, 0x5149, 0x11D2, {0xAF, 0x66, 0x00, 0x60, 0x97, 0xDD, 0x03, 0x14}};

// A handle opened on the interface's path with "\<number>" behind it works
// pipe <number> (the first digits of the name); the answers come on the
// interface's first endpoint.
constexpr std::u16string_view AnswerPipe = u"\\0";

} // namespace quendel
