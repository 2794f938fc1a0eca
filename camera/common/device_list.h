#pragma once

// The descriptions of the present imaging devices as one list: each text
// with its terminator, one after another, ended by one more NUL (an empty
// entry). Its size counts every terminator and the final NUL.

#include "platform/devices/device_sets.h"

namespace rvcam::common {

// The longest description a list entry takes: 131 characters and a NUL.
constexpr int MaxDeviceDescription = 132;

// The size the list needs; -1 when the imaging class cannot be listed. With
// a buffer of bufferSize bytes the list is written when it fits; when it
// does not (a device came between asking and listing), an empty list is
// written instead and the size returned is larger than the buffer, for the
// caller to ask again. Devices without a description, or with one too long
// for an entry, are left out: an empty entry would end the list.
int ListImageDeviceDescriptions(char *buffer, int bufferSize);

// The device's description into text of size bytes; 1, or 0 with text
// empty when the set or element is invalid, the property cannot be read, or
// it does not fit.
int GetDeviceDescription(HDEVINFO set, win32::SP_DEVINFO_DATA *device, char *text, int size);

} // namespace rvcam::common
