#pragma once

// The platform's capture classes over the emulated machine. The system
// device enumerator lists the video input category as the machine's
// enabled capture interfaces that are video interfaces too, a moniker each,
// named by the FriendlyName of the interface key; binding a moniker opens
// the interface through the I/O manager as the enumerator's own simulated
// process, and the filter sends its property requests as IOCTL_KS_PROPERTY
// on that handle; its capture stream runs the device's capture pin
// (pin_stream.h). Both classes and the capture graph builder are
// registered with the component library when this library loads; each
// creation may be made to fail (faults.h).

#include <string_view>

#include "platform/filters/property_filter.h"
#include "platform/kernel/objects.h"

#pragma GCC visibility push(default)

namespace filters {

// The filter behind an interface path, opened for the process; the open's
// status as a result code when it fails.
HRESULT OpenProxyFilter(PEPROCESS process, std::u16string_view path, const GUID &wanted, void **out);

} // namespace filters

#pragma GCC visibility pop
