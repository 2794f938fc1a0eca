#pragma once

// The sharpening's corrections of one row, for the conversions that apply
// them as they go.

#include <cstdint>

#include "camera/driver/pipeline/work_area.h"

namespace rvcam::pipeline {

// Corrections of luma row r (2 .. h - 2; rows r - 2 .. r + 1 written, their
// margins mirrored) at the given strength, one per column.
void LumaCorrections(WorkArea &area, int r, int strength, int16_t *out);

// Row r of the Y plane from luma row r: sharpened, or copied where the
// kernel does not reach (rows 0, 1 and h - 1) or the strength is 0.
void SharpenLumaRow(WorkArea &area, uint8_t *y, int r, int strength);

}
