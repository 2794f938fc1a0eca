// The format check and the data intersection on ranges and formats of any
// content, their size fields kept within the bytes given (as the stream
// class checks before they arrive).

#include <cstring>
#include <vector>

#include "camera/driver/minidriver/camera_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(KSDATAFORMAT) + 1)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    auto *range = reinterpret_cast<KSDATARANGE *>(bytes.data());
    range->FormatSize = static_cast<ULONG>(bytes.size());
    rvcamvd::FormatMatches(range, data[0] & 1);
    std::vector<uint8_t> format(data[0] & 2 ? 152 : 100);
    STREAM_DATA_INTERSECT_INFO info{static_cast<ULONG>(data[0] >> 7), range, format.data(),
                                    static_cast<ULONG>(format.size())};
    HW_STREAM_REQUEST_BLOCK srb{};
    srb.CommandData.IntersectInfo = &info;
    rvcamvd::DataIntersection(&srb);
    return 0;
}
