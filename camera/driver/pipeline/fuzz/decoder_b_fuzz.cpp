// Decoder B on random and mutated frames, then the small-frame conversions
// of whatever it accepted: nothing may read or write outside the frame,
// the work area or the outputs.

#include "camera/driver/pipeline/fuzz/fuzz_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace rvcam::pipeline;
    return fuzz::FuzzPacked<DecodeB, 160, 120>(data, size);
}
