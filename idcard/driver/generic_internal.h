#pragma once

// What the generic layer's own units share beyond generic.h.

#include "idcard/driver/generic.h"

// The one spin lock of every device's parked-request list.
KSPIN_LOCK *GenericParkedLock();
// Whether the platform was older than driver model 1.10 at the last
// initialisation.
bool GenericBefore110();
// The wake-enabled flag, read atomically.
BOOLEAN GenericWakeEnabled(GenericExtension *pdx);
