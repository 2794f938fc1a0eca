// Decoder B on random and mutated frames, then the small-frame conversions
// of whatever it accepted: nothing may read or write outside the frame,
// the work area or the outputs.

#include <cstdint>
#include <vector>

#include "fuzz_frames.h"
#include "pipeline/conversion.h"
#include "pipeline/decoders.h"

using namespace rvcam::pipeline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr int kWidth = 160, kHeight = 120;
    static std::vector<uint8_t> mosaic(MosaicBytes(kWidth, kHeight)), luma(LumaBytes(kWidth, kHeight));
    static WorkArea area;
    if (!area.Ready())
        area.Setup(kWidth, kHeight, mosaic, luma);
    const std::vector<uint8_t> frame = fuzz::FrameFrom(data, size, kWidth, kHeight, 0);
    std::vector<uint8_t> rgb(Rgb24Bytes(kWidth, kHeight)), i420(I420Bytes(kWidth, kHeight));
    if (DecodeB(area, frame, rgb) == 0)
        return 0;
    if (size > 1 && (data[1] & 1) != 0)
        SmallFrameToI420(area, rgb, i420, ToneSteps{}, kSmallFrameMatrix, data[1] >> 1);
    else
        SmallFrameToRgb24(area, rgb, ToneSteps{}, kSmallFrameMatrix, size > 1 ? data[1] >> 1 : 0);
    return 0;
}
