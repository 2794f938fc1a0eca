#pragma once

// Everything a driver written for the platform's driver model sees.

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/devices.h"
#include "platform/kernel/executive.h"
#include "platform/kernel/irp.h"
#include "platform/kernel/names.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/power.h"
#include "platform/kernel/registry_api.h"
#include "platform/kernel/rtl.h"
#include "platform/kernel/status.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/system_files.h"
#include "platform/kernel/trace.h"
#include "platform/kernel/types.h"
#include "platform/kernel/user_memory.h"
