/*
 * Answers by message number alone; DRV_OPEN, DRV_CLOSE and DRV_QUERYCONFIGURE fall to the default
 * and get 0.
 */
#include "camera/vfw/driver_protocol.h"

namespace vfw {

LRESULT DefDriverProc(DWORD_PTR, HDRVR, UINT message, LPARAM, LPARAM)
{
    switch (message) {
    case DRV_LOAD:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_FREE:
    case DRV_INSTALL:
    case DRV_REMOVE: return 1;
    default: return 0;
    }
}

} // namespace vfw
