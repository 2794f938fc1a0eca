#pragma once

#include "platform/filters/interfaces.h"

namespace wizard {

// The camera's anti-flicker mode (0 50 Hz, 1 60 Hz, 2 outdoor) through the
// custom property set of its capture filter, one 1136-byte request sent as
// both the instance data and the value.
bool GetFlicker(filters::IKsPropertySet *properties, LONG &mode);
bool SetFlicker(filters::IKsPropertySet *properties, LONG mode);

} // namespace wizard
