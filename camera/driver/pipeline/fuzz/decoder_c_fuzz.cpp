// Decoder C on random and mutated frames in both modes and at both large
// sizes, keeping its raw-block flag from input to input as it does from
// frame to frame, then the large-frame conversions of whatever it accepted:
// nothing may read or write outside the frame, the work area or the outputs.

#include <cstdint>
#include <vector>

#include "camera/driver/pipeline/conversion.h"
#include "camera/driver/pipeline/decoders.h"
#include "camera/driver/pipeline/fuzz/fuzz_frames.h"

using namespace rvcam::pipeline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const bool large = (data[0] & 2) != 0;
    const int width = large ? 352 : 320, height = large ? 288 : 240;
    const int mode = (data[0] & 4) != 0 ? 2 : 0;
    // The driver's buffers, sized for the largest frame.
    static std::vector<uint8_t> mosaic(MosaicBytes(352, 288)), luma(LumaBytes(352, 288));
    static WorkArea areas[2];
    WorkArea &area = areas[large ? 1 : 0];
    if (!area.Ready())
        area.Setup(width, height, mosaic, luma);
    const std::vector<uint8_t> frame = fuzz::FrameFrom(data, size, width, height, mode);
    if (!DecodeC(area, frame, mode))
        return 0;
    const int strength = data[1] >> 1;
    if ((data[1] & 1) != 0) {
        std::vector<uint8_t> i420(I420Bytes(width, height));
        LargeFrameToI420(area, i420, ToneSteps{}, LargeFrameMatrix, strength);
    } else {
        std::vector<uint8_t> rgb(Rgb24Bytes(width, height));
        LargeFrameToRgb24(area, rgb, ToneSteps{}, LargeFrameMatrix, strength);
    }
    return 0;
}
