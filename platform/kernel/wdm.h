#pragma once

// Everything a driver written for the platform's driver model sees.

#include "kernel/bugcheck.h"
#include "kernel/devices.h"
#include "kernel/executive.h"
#include "kernel/irp.h"
#include "kernel/names.h"
#include "kernel/objects.h"
#include "kernel/pool.h"
#include "kernel/power.h"
#include "kernel/registry_api.h"
#include "kernel/rtl.h"
#include "kernel/status.h"
#include "kernel/sync.h"
#include "kernel/system_files.h"
#include "kernel/trace.h"
#include "kernel/types.h"
#include "kernel/user_memory.h"
