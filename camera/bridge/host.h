#pragma once

// What the bridge takes from its host platform, behind one seam: the
// handle's record memory, the list of the present image devices'
// descriptions (double-NUL), and the presence check of a hardware key.

#include <cstddef>
#include <functional>

#include "platform/kernel/types.h"

namespace rvcamif {

// A zero-filled movable global block, kept locked for the handle's life;
// none when memory is short.
void *AllocateRecord(size_t bytes);
void FreeRecord(void *record);

// With no buffer the bytes the list needs; with one, the list written into
// at most size bytes and the count it needs (more than size: it grew, ask
// again). -1 when the devices cannot be listed.
using DeviceList = std::function<long(char *buffer, size_t size)>;
long ListImageDevices(char *buffer, size_t size);
// For tests: another list (none: the platform's again).
void SetDeviceList(DeviceList list);

// The hardware key is in the HardWareKey value of a device of the 9x
// family's dynamic device table; on the NT family there is no such table
// and the key is never found.
bool HardwareKeyPresent(const char *hardwareKey);

} // namespace rvcamif
