/*
 * Turns the camera's sensor samples into a complete 24-bit bitmap file in memory, and builds such
 * sensor files from samples. RawToBitmapFile checks the header and length first, then writes the
 * two bitmap headers, then fills the pixels cell by cell. Each 2 x 2 cell gives one colour to its
 * four pixels, so the picture keeps its width and height but has half the colour detail each way.
 */
#include "camera/storage/raw_picture.h"

#include "platform/win32/bitmaps.h"

#include <cstring>

namespace storage {
namespace {

constexpr uint32_t RawHeaderSize = 8;

uint16_t Le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

template <typename T>
void Put(std::vector<uint8_t> &out, size_t at, const T &value)
{
    std::memcpy(out.data() + at, &value, sizeof value);
}

} // namespace

std::vector<uint8_t> RawToBitmapFile(const uint8_t *raw, uint32_t size)
{
    // The length test comes first so that the header reads below stay inside the input and size -
    // RawHeaderSize cannot wrap.
    if (!raw || size < RawHeaderSize || std::memcmp(raw, "RVRW", 4) != 0)
        return {};
    const uint16_t width = Le16(raw + 4), height = Le16(raw + 6);
    // Even sides let the loops below take whole cells. The largest product, 4096 x 4096 =
    // 16777216, fits 32 bits. Bytes after the samples are accepted and ignored.
    if (width < 2 || height < 2 || width > MaxRawSide || height > MaxRawSide || width % 2 || height % 2 ||
        size - RawHeaderSize < uint32_t(width) * height)
        return {};
    const uint8_t *samples = raw + RawHeaderSize;
    // Bitmap rows are padded to a multiple of 4 bytes: width 2 needs 6 bytes and gets 9 / 4 * 4 =
    // 8, width 4 needs 12 and gets 15 / 4 * 4 = 12.
    const uint32_t rowSize = (uint32_t(width) * 3 + 3) / 4 * 4;
    const uint32_t pixelsAt = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    std::vector<uint8_t> out(pixelsAt + size_t(rowSize) * height, 0);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    file.bfSize = DWORD(out.size());
    file.bfOffBits = pixelsAt;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = rowSize * height;
    Put(out, 0, file);
    Put(out, sizeof file, info);
    // One colour a 2 x 2 cell; the bitmap's rows run bottom-up.
    for (uint32_t y = 0; y < height; y += 2)
        for (uint32_t x = 0; x < width; x += 2) {
            const uint8_t *cell = samples + size_t(y) * width + x;
            const uint8_t red = cell[0], blue = cell[width + 1];
            // The two greens are added as int, so a sum up to 510 does not overflow before it is
            // halved.
            const uint8_t green = uint8_t((cell[1] + cell[width]) / 2);
            for (uint32_t dy = 0; dy < 2; ++dy) {
                // With height 4, sensor row 0 goes to stored row 3 and sensor row 3 to stored row
                // 0.
                uint8_t *row = out.data() + pixelsAt + size_t(height - 1 - (y + dy)) * rowSize;
                for (uint32_t dx = 0; dx < 2; ++dx) {
                    row[3 * (x + dx)] = blue;
                    row[3 * (x + dx) + 1] = green;
                    row[3 * (x + dx) + 2] = red;
                }
            }
        }
    return out;
}

std::vector<uint8_t> RawFile(uint16_t width, uint16_t height, const std::vector<uint8_t> &samples)
{
    std::vector<uint8_t> out = {
        'R', 'V', 'R', 'W', uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
    // The samples are appended as given; RawToBitmapFile refuses the result when there are fewer
    // than width x height.
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

} // namespace storage
