#pragma once

// The installable-driver protocol as the Video for Windows layer speaks it
// to a driver's entry, the entry's export by name (this driver's and the
// platform mapper's alike), and the platform's default answer to a message.

#include <type_traits>

#include "platform/win32/modules.h"
#include "platform/win32/types.h"

using HDRVR = struct HDRVR__ *;

namespace vfw {

using DriverProcFunction = LRESULT (*)(DWORD_PTR driverId, HDRVR driver, UINT message, LPARAM parameter1,
                                       LPARAM parameter2);
inline constexpr win32::Export<std::remove_pointer_t<DriverProcFunction>> DriverProcExport{"DriverProc"};

constexpr UINT DRV_LOAD = 1;
constexpr UINT DRV_ENABLE = 2;
constexpr UINT DRV_OPEN = 3;
constexpr UINT DRV_CLOSE = 4;
constexpr UINT DRV_DISABLE = 5;
constexpr UINT DRV_FREE = 6;
constexpr UINT DRV_QUERYCONFIGURE = 8;
constexpr UINT DRV_INSTALL = 9;
constexpr UINT DRV_REMOVE = 10;

// The default procedure: the load and enable steps and their undoing
// succeed (1), installing and removing need nothing (1), anything else is
// not handled (0).
LRESULT DefDriverProc(DWORD_PTR driverId, HDRVR driver, UINT message, LPARAM parameter1, LPARAM parameter2);

} // namespace vfw
