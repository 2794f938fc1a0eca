#pragma once

// Software correction of the sensor's defect pixels listed in the EEPROM,
// for cameras whose list is not loaded into the bridge: on the decoded
// mosaic of the large frames, and on the RGB24 picture of the small ones.

#include <cstdint>
#include <span>

#include "camera/driver/pipeline/chip.h"
#include "camera/driver/pipeline/work_area.h"

namespace rvcam::pipeline {

// Each listed pixel inside the picture takes the mean of its same-colour
// neighbours two away.
void CorrectDefectsRaw(WorkArea &area, const EepromImage &eeprom);

// The small frames' layout of the list (half the sensor's resolution,
// rows counted from the bottom of the buffer): each entry corrects one
// colour of a 2 x 2 group or the green of one pixel. rgb holds height rows
// of width pixels (blue, green, red) in buffer order.
void CorrectDefectsRgb(std::span<uint8_t> rgb, int width, int height, const EepromImage &eeprom);

}
