// The capture pin's eight formats, the format check of opens and format
// changes, and the data intersection.

#include <cstring>

#include "camera/driver/minidriver/camera_context.h"
#include "camera/driver/minidriver/rvcamvd.h"

namespace rvcamvd {

namespace {

struct SizeL {
    LONG cx, cy;
};

// The layout is shared with callers, who send it as raw bytes. The fields up to ShrinkTapsY take
// 100 bytes, 4 bytes of padding align the intervals at 104, and the two rates end it at 128.
struct VideoStreamConfigCaps {
    GUID Guid;
    ULONG VideoStandard;
    SizeL InputSize, MinCroppingSize, MaxCroppingSize;
    int CropGranularityX, CropGranularityY, CropAlignX, CropAlignY;
    SizeL MinOutputSize, MaxOutputSize;
    int OutputGranularityX, OutputGranularityY;
    int StretchTapsX, StretchTapsY, ShrinkTapsX, ShrinkTapsY;
    LONGLONG MinFrameInterval, MaxFrameInterval;
    LONG MinBitsPerSecond, MaxBitsPerSecond;
};
static_assert(sizeof(VideoStreamConfigCaps) == 128);

// The data range comes first, so a pointer to it is also a pointer to the whole record. 64 bytes
// of range and four ULONGs put ConfigCaps at 80; 128 bytes of caps and 88 of video header make
// 296.
struct DataRangeVideo {
    KSDATARANGE DataRange;
    ULONG FixedSizeSamples;
    ULONG TemporalCompression;
    ULONG StreamDescriptionFlags;
    ULONG MemoryAllocationFlags;
    VideoStreamConfigCaps ConfigCaps;
    KS_VIDEOINFOHEADER VideoInfoHeader;
};
static_assert(sizeof(DataRangeVideo) == 296);
static_assert(offsetof(DataRangeVideo, ConfigCaps) == 80);

constexpr GUID SubtypeI420 = {0x30323449, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr ULONG FourCCI420 = 0x30323449;

// Bytes of a format: the data format, the video header before the bitmap
// header, and the bitmap header.
constexpr ULONG FormatPrefix = sizeof(KSDATAFORMAT) + offsetof(KS_VIDEOINFOHEADER, bmiHeader);

// Builds one range with a single fixed size: input, cropping and output all equal width by height.
// The interval is only the default; the limits are the same for every format.
DataRangeVideo Range(bool i420, LONG width, LONG height, LONGLONG interval)
{
    const USHORT bits = i420 ? 12 : 24;
    // No row padding is counted: 352 x 288 gives 152064 bytes in I420 and 304128 in RGB24.
    const ULONG image = static_cast<ULONG>(width * height) * bits / 8;
    // Always reckoned at 30 frames a second, whatever the default interval. The largest, 352 x 288
    // x 24 x 30 = 72990720, fits a LONG.
    const LONG bitsPerSecond = width * height * bits * 30;
    DataRangeVideo r{};
    r.DataRange = {sizeof(DataRangeVideo), 0, image, 0, ks::MediaTypeVideo, i420 ? SubtypeI420 : ks::SubtypeRgb24,
                   ks::FormatVideoInfo};
    r.FixedSizeSamples = 1;
    r.TemporalCompression = 1;
    r.StreamDescriptionFlags = 2;
    VideoStreamConfigCaps &c = r.ConfigCaps;
    c.Guid = ks::FormatVideoInfo;
    c.InputSize = c.MinCroppingSize = c.MaxCroppingSize = c.MinOutputSize = c.MaxOutputSize = {width, height};
    c.CropGranularityX = c.CropGranularityY = c.CropAlignX = c.CropAlignY = 1;
    c.OutputGranularityX = c.OutputGranularityY = 1;
    // In units of 100 ns: 333333 is 30 frames a second and 1666667 is 6.
    c.MinFrameInterval = 333333;
    c.MaxFrameInterval = 1666667;
    c.MinBitsPerSecond = c.MaxBitsPerSecond = bitsPerSecond;
    KS_VIDEOINFOHEADER &v = r.VideoInfoHeader;
    v.dwBitRate = static_cast<ULONG>(bitsPerSecond);
    v.AvgTimePerFrame = interval;
    v.bmiHeader.biSize = sizeof(KS_BITMAPINFOHEADER);
    v.bmiHeader.biWidth = width;
    v.bmiHeader.biHeight = height;
    v.bmiHeader.biPlanes = 1;
    v.bmiHeader.biBitCount = bits;
    v.bmiHeader.biCompression = i420 ? FourCCI420 : 0;
    v.bmiHeader.biSizeImage = image;
    return r;
}

// The index is the format number of CaptureFormat and CaptureRange: 0 to 3 are I420, 4 to 7 the
// same sizes in RGB24. The two larger sizes default to 20 frames a second, the smaller to 30.
DataRangeVideo ranges[FormatCount] = {
    Range(true, 352, 288, 500000),  Range(true, 320, 240, 500000),  Range(true, 176, 144, 333333),
    Range(true, 160, 120, 333333),  Range(false, 352, 288, 500000), Range(false, 320, 240, 500000),
    Range(false, 176, 144, 333333), Range(false, 160, 120, 333333),
};

// Each pointer leads to a full 296-byte record, as its FormatSize says. The table is static, so
// the framework may keep the pointers.
KSDATAFORMAT *formats[FormatCount] = {
    &ranges[0].DataRange, &ranges[1].DataRange, &ranges[2].DataRange, &ranges[3].DataRange,
    &ranges[4].DataRange, &ranges[5].DataRange, &ranges[6].DataRange, &ranges[7].DataRange,
};

bool SameType(const KSDATAFORMAT &a, const KSDATAFORMAT &b)
{
    return a.MajorFormat == b.MajorFormat && a.SubFormat == b.SubFormat && a.Specifier == b.Specifier;
}

} // namespace

KSDATAFORMAT **CaptureFormats() { return formats; }

const KS_VIDEOINFOHEADER *VideoHeaderOf(const KSDATAFORMAT *format)
{
    // The least size is 64 + 48 + 40 = 152 bytes. The specifier is not checked here, so callers
    // compare the types as well.
    if (format == nullptr || format->FormatSize < FormatPrefix + sizeof(KS_BITMAPINFOHEADER))
        return nullptr;
    return reinterpret_cast<const KS_VIDEOINFOHEADER *>(format + 1);
}

// The still pin is described by no range here: it is never published, so
// its stream matches nothing of the capture pin's.
bool FormatMatches(const KSDATAFORMAT *format, ULONG stream)
{
    const KS_VIDEOINFOHEADER *video = VideoHeaderOf(format);
    if (stream != 0 || video == nullptr)
        return false;
    // Type, width, height and image size must equal one entry. The frame interval is not compared,
    // so an open may ask for another rate.
    for (const DataRangeVideo &r : ranges) {
        const KS_BITMAPINFOHEADER &b = r.VideoInfoHeader.bmiHeader;
        if (SameType(*format, r.DataRange) && video->bmiHeader.biWidth == b.biWidth &&
            video->bmiHeader.biHeight == b.biHeight && video->bmiHeader.biSizeImage == b.biSizeImage)
            return true;
    }
    return false;
}

void DataIntersection(PHW_STREAM_REQUEST_BLOCK srb)
{
    const STREAM_DATA_INTERSECT_INFO *info = srb->CommandData.IntersectInfo;
    const KSDATARANGE *asked = info->DataRange;
    // Stands unless an entry matches, so the early return and a finished loop both report no
    // match.
    srb->Status = STATUS_NO_MATCH;
    if (info->StreamNumber != 0 || asked == nullptr)
        return;
    for (const DataRangeVideo &r : ranges) {
        // The size first: only then may the rest of the range be read.
        if (asked->FormatSize != r.DataRange.FormatSize || !SameType(*asked, r.DataRange))
            continue;
        const auto *video = reinterpret_cast<const DataRangeVideo *>(asked);
        // The 16 bytes are the four ULONGs from FixedSizeSamples to MemoryAllocationFlags. Ranges
        // are not narrowed: the caller has to send back a published one.
        if (std::memcmp(&video->FixedSizeSamples, &r.FixedSizeSamples, 16) != 0 ||
            std::memcmp(&video->ConfigCaps, &r.ConfigCaps, sizeof r.ConfigCaps) != 0 ||
            video->VideoInfoHeader.bmiHeader.biWidth != r.VideoInfoHeader.bmiHeader.biWidth ||
            video->VideoInfoHeader.bmiHeader.biHeight != r.VideoInfoHeader.bmiHeader.biHeight)
            continue;
        const ULONG size = FormatPrefix + r.VideoInfoHeader.bmiHeader.biSize;
        // Set before the buffer is checked, so a caller with no buffer or a small one learns the
        // 152 bytes it needs.
        srb->ActualBytesTransferred = size;
        // A zero size is the question for the length, answered with a status of its own.
        if (info->SizeOfDataFormatBuffer == 0) {
            srb->Status = STATUS_BUFFER_OVERFLOW;
            return;
        }
        if (info->SizeOfDataFormatBuffer < size) {
            srb->Status = STATUS_BUFFER_TOO_SMALL;
            return;
        }
        KSDATAFORMAT format = r.DataRange;
        KS_VIDEOINFOHEADER header = r.VideoInfoHeader;
        const KS_BITMAPINFOHEADER &b = header.bmiHeader;
        // Rows round up to 32 bits: 176 pixels of 24 bits are 4224 bits, 132 words, 528 bytes.
        // Each width in the table already fills whole words, so the image size stays that of the
        // table and FormatMatches accepts the result.
        const ULONG stride = ((b.biBitCount * static_cast<ULONG>(b.biWidth) + 31) / 32) * 4;
        header.bmiHeader.biSizeImage = stride * static_cast<ULONG>(b.biHeight < 0 ? -b.biHeight : b.biHeight);
        // The copied range still says 296 bytes; the answer is only the format and its video
        // header, 64 + 88 = 152.
        format.FormatSize = size;
        format.SampleSize = header.bmiHeader.biSizeImage;
        auto *out = static_cast<PUCHAR>(info->DataFormatBuffer);
        std::memcpy(out, &format, sizeof format);
        std::memcpy(out + sizeof format, &header, sizeof header);
        srb->Status = STATUS_SUCCESS;
        return;
    }
}

std::vector<uint8_t> CaptureFormat(unsigned index, LONGLONG interval)
{
    // The index wraps, so 9 gives format 1.
    const DataRangeVideo &r = ranges[index % FormatCount];
    std::vector<uint8_t> bytes(FormatPrefix + sizeof(KS_BITMAPINFOHEADER));
    KSDATAFORMAT format = r.DataRange;
    format.FormatSize = static_cast<ULONG>(bytes.size());
    KS_VIDEOINFOHEADER header = r.VideoInfoHeader;
    if (interval != 0)
        header.AvgTimePerFrame = interval;
    std::memcpy(bytes.data(), &format, sizeof format);
    std::memcpy(bytes.data() + sizeof format, &header, sizeof header);
    return bytes;
}

std::vector<uint8_t> CaptureRange(unsigned index)
{
    const DataRangeVideo &r = ranges[index % FormatCount];
    std::vector<uint8_t> bytes(sizeof r);
    // An exact byte copy, which DataIntersection therefore matches.
    std::memcpy(bytes.data(), &r, sizeof r);
    return bytes;
}

} // namespace rvcamvd
