#pragma once

// A still for the host: two driver stills through the snapshot handshake,
// the raw still file read past its header, resized to the format asked for
// and copied as bottom-up blue-green-red rows.

#include "camera/hwx/hwx_param.h"

namespace hwx {

// How long one request waits for the driver, and the pause between reads.
constexpr DWORD StillWait = 5000;
constexpr DWORD StillPollPause = 50;

uint32_t CaptureStill(const HwxParam::Capture &request);

} // namespace hwx
