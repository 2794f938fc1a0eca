#pragma once

// The large-frame conversion written pixel by pixel from its arithmetic,
// for checking the row-wise path. Slow on purpose: every green is
// recomputed where it is needed.

#include <cstdint>
#include <span>

#include "camera/driver/pipeline/conversion.h"
#include "camera/driver/pipeline/work_area.h"

namespace rvcam::pipeline::testing {

// The standard tone (fixed curve for each channel, no global step) and
// the large-frame matrix.
void ReferenceLargeToRgb24(WorkArea &area, std::span<uint8_t> rgb, int strength);
void ReferenceLargeToI420(WorkArea &area, std::span<uint8_t> i420, int strength);

}
