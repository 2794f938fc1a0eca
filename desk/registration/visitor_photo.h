#pragma once

// The visitor's photo is taken as the gate takes the driver's: the
// procedures live with the desks' common code.
#include "common/photo_capture.h"

namespace desk::registration {

using desk::PhotoCaption;

} // namespace desk::registration
