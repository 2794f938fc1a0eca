/*
 * Reads, checks, creates and resizes packed bitmaps. The readers choose the header form by the
 * first 32-bit word and build on one another: the colour count gives the table's size, which gives
 * the start of the pixels. The block check uses the same readers, and resizing runs it before
 * trusting the source's header. Resizing then creates a target, carries the colour table over and
 * samples the rows through one table of source positions per axis. Blocks are locked while they
 * are worked on and handed back unlocked.
 */
#include "camera/common/dib.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace rvcam::common {

namespace {

constexpr DWORD InfoHeaderSize = sizeof(BITMAPINFOHEADER);
// No picture block grows past this; larger sizes are a corrupt header.
constexpr uint64_t MaxBlock = 1ULL << 30;

bool IsInfo(const void *dib)
{
    DWORD size;
    std::memcpy(&size, dib, sizeof(size));
    return size == InfoHeaderSize;
}

const BITMAPINFOHEADER *Info(const void *dib) { return static_cast<const BITMAPINFOHEADER *>(dib); }

const BITMAPCOREHEADER *Core(const void *dib) { return static_cast<const BITMAPCOREHEADER *>(dib); }

WORD BitCount(const void *dib) { return IsInfo(dib) ? Info(dib)->biBitCount : Core(dib)->bcBitCount; }

WORD TableLength(WORD bits)
{
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// Interpolation positions of one axis: the source index and the fraction
// towards the next, from the single-precision scale factor.
struct Step {
    LONG at;
    double fraction;
};

// Going from 2 to 4 pixels the scale is 2, and the positions 0, 0.5, 1 and 1.5 become {0, 0}, {0,
// 0.5}, {1, 0} and {1, 0.5}. The whole part stays below the source size: the last position falls
// short of it by one part in count, at most 65535, which is far more than the rounding of a float.
std::vector<Step> ScaleSteps(WORD count, float scale)
{
    std::vector<Step> out(count);
    for (WORD i = 0; i < count; ++i) {
        const double position = i / static_cast<double>(scale);
        const auto whole = static_cast<LONG>(position);
        out[i] = {whole, position - whole};
    }
    return out;
}

// The source size must not be 0; ResizeDib turns such pictures away. A target size of 0 gives
// scale 0, but then no step is computed and nothing is divided by it.
float ScaleFactor(WORD to, LONG from) { return static_cast<float>(static_cast<long double>(to) / from); }

// Blends along x in both rows, then along y; adding 0.5 makes the cast round to nearest. With 0,
// 100 above 200, 50 and both fractions 0.5, the rows give 50 and 125, their middle is 87.5, and
// the result is 88.
BYTE Blend(BYTE tl, BYTE tr, BYTE bl, BYTE br, double fx, double fy)
{
    const double top = tl + fx * (tr - tl);
    const double bottom = bl + fx * (br - bl);
    return static_cast<BYTE>(top + (bottom - top) * fy + 0.5);
}

// A ramp shorter than 256 entries passes too, while an empty table does not. The reserved byte is
// not compared.
bool GreyRamp(const RGBQUAD *table, WORD count)
{
    for (WORD i = 0; i < count; ++i) {
        if (table[i].rgbBlue != i || table[i].rgbGreen != i || table[i].rgbRed != i)
            return false;
    }
    return count > 0;
}

struct Geometry {
    LONG width;
    LONG rows;
    WORD bits;
    // In bytes with the padding, so it is the distance from one row to the next.
    DWORD rowSize;
};

using Steps = std::vector<Step>;

// 8-bit pictures whose indexes do not blend: the nearest pixel, kept inside
// the source.
void Nearest(const BYTE *source, const Geometry &from, BYTE *target, const Geometry &to, const Steps &across,
             const Steps &down)
{
    for (LONG i = 0; i < to.rows; ++i) {
        // A fraction of half or more moves on to the next row unless there is none: from 2 rows to
        // 4, the positions 0, 0.5, 1 and 1.5 read rows 0, 1, 1 and 1.
        const LONG y0 = down[i].at + (down[i].fraction >= 0.5 && down[i].at + 1 < from.rows ? 1 : 0);
        const BYTE *row = source + static_cast<size_t>(y0) * from.rowSize;
        BYTE *out = target + static_cast<size_t>(i) * to.rowSize;
        for (LONG j = 0; j < to.width; ++j) {
            const LONG x0 = across[j].at + (across[j].fraction >= 0.5 && across[j].at + 1 < from.width ? 1 : 0);
            out[j] = row[x0];
        }
    }
}

// The channel count is also the pixel size in bytes: 3 for 24-bit pictures, 1 for grey indexes.
// Target padding is never written and keeps the zeros of the new block.
template <int channels>
void Bilinear(const BYTE *source, const Geometry &from, BYTE *target, const Geometry &to, const Steps &across,
              const Steps &down)
{
    for (LONG i = 0; i < to.rows; ++i) {
        const Step &y = down[i];
        const bool lowerInside = y.at + 1 < from.rows;
        const BYTE *row = source + static_cast<size_t>(y.at) * from.rowSize;
        BYTE *out = target + static_cast<size_t>(i) * to.rowSize;
        for (LONG j = 0; j < to.width; ++j, out += channels) {
            const Step &x = across[j];
            const BYTE *tl = row + static_cast<size_t>(x.at) * channels;
            // Copying here keeps the blend below from reading past the last row or into a row's
            // padding. One missing neighbour is enough, so the last column is not blended
            // downwards either.
            if (!lowerInside || x.at + 1 >= from.width) {
                for (int c = 0; c < channels; ++c)
                    out[c] = tl[c];
                continue;
            }
            const BYTE *bl = tl + from.rowSize;
            for (int c = 0; c < channels; ++c)
                out[c] = Blend(tl[c], tl[channels + c], bl[c], bl[channels + c], x.fraction, y.fraction);
        }
    }
}

void Resample(const BYTE *source, const Geometry &from, BYTE *target, const Geometry &to, bool blendIndexes)
{
    // The casts to WORD lose nothing, because the target's sizes reach ResizeDib as WORDs.
    const Steps across = ScaleSteps(static_cast<WORD>(to.width), ScaleFactor(to.width, from.width));
    const Steps down = ScaleSteps(static_cast<WORD>(to.rows), ScaleFactor(to.rows, from.rows));
    if (from.bits == 24)
        Bilinear<3>(source, from, target, to, across, down);
    else if (blendIndexes)
        Bilinear<1>(source, from, target, to, across, down);
    else
        Nearest(source, from, target, to, across, down);
}

} // namespace

LONG GetDibWidth(const void *dib) { return IsInfo(dib) ? Info(dib)->biWidth : Core(dib)->bcWidth; }

LONG GetDibHeight(const void *dib) { return IsInfo(dib) ? Info(dib)->biHeight : Core(dib)->bcHeight; }

WORD GetDibColorCount(const void *dib)
{
    if (IsInfo(dib) && Info(dib)->biClrUsed != 0)
        return static_cast<WORD>(Info(dib)->biClrUsed);
    return TableLength(BitCount(dib));
}

DWORD GetDibPaletteSize(const void *dib)
{
    return GetDibColorCount(dib) * (IsInfo(dib) ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE));
}

const BYTE *GetDibBits(const void *dib)
{
    DWORD headerSize;
    std::memcpy(&headerSize, dib, sizeof(headerSize));
    return static_cast<const BYTE *>(dib) + headerSize + GetDibPaletteSize(dib);
}

BYTE *GetDibBits(void *dib) { return const_cast<BYTE *>(GetDibBits(static_cast<const void *>(dib))); }

DWORD DibRowSize(LONG width, WORD bits)
{
    // Widened to 64 bits before the sign is dropped and the product taken, so neither can
    // overflow. Ten 8-bit pixels are 80 bits: (80 + 31) / 32 = 3 words, or 12 bytes.
    const uint64_t bitsPerRow = static_cast<uint64_t>(std::abs(static_cast<int64_t>(width))) * bits;
    const uint64_t size = (bitsPerRow + 31) / 32 * 4;
    return size > MaxBlock ? 0 : static_cast<DWORD>(size);
}

bool DibFitsBlock(const void *dib, SIZE_T size)
{
    // Enough bytes for the smaller header must be there before even the size word is read; the
    // other fields wait until the whole header is known to fit.
    if (dib == nullptr || size < sizeof(BITMAPCOREHEADER))
        return false;
    DWORD headerSize;
    std::memcpy(&headerSize, dib, sizeof(headerSize));
    const bool infoForm = headerSize == InfoHeaderSize;
    // Other sizes are refused because the readers would take them for a core header, while
    // GetDibBits would skip as many bytes as the word says.
    if (!infoForm && headerSize != sizeof(BITMAPCOREHEADER))
        return false;
    if (size < headerSize)
        return false;
    const LONG width = GetDibWidth(dib);
    const int64_t rows = std::abs(static_cast<int64_t>(GetDibHeight(dib)));
    const uint64_t rowSize = DibRowSize(width, BitCount(dib));
    // A row size of 0 is genuine for an empty row only. Otherwise it means out of range, and would
    // make the sum below far too small.
    if (width < 0 || (rowSize == 0 && width != 0 && BitCount(dib) != 0))
        return false;
    // This cannot wrap: a row is at most 2^30 bytes and there are at most 2^31 rows. A 4x1 8-bit
    // picture with a core header needs 12 + 768 + 4 = 784 bytes.
    const uint64_t needed = uint64_t{headerSize} + GetDibPaletteSize(dib) + rowSize * static_cast<uint64_t>(rows);
    return needed <= size;
}

HGLOBAL CreatePackedDib(LONG width, LONG height, WORD bitCount, LONG xPelsPerMeter, LONG yPelsPerMeter)
{
    const WORD colours = TableLength(bitCount);
    const uint64_t rowSize = DibRowSize(width, bitCount);
    const uint64_t rows = static_cast<uint64_t>(std::abs(static_cast<int64_t>(height)));
    const uint64_t imageSize = rowSize * rows;
    // Counted in 4-byte units, exact because row sizes are multiples of 4. For 352x288 at 24 bits
    // it is 40 + 4 * (0 + 264 * 288) = 304168.
    const uint64_t blockSize = InfoHeaderSize + 4 * (colours + rowSize / 4 * rows);
    if (width < 0 || (rowSize == 0 && width != 0 && bitCount != 0) || blockSize > MaxBlock)
        return nullptr;
    HGLOBAL block = win32::GlobalAlloc(win32::GHND, static_cast<SIZE_T>(blockSize));
    if (block == nullptr)
        return nullptr;
    auto *header = static_cast<BITMAPINFOHEADER *>(win32::GlobalLock(block));
    header->biSize = InfoHeaderSize;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = bitCount;
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(imageSize);
    header->biXPelsPerMeter = xPelsPerMeter;
    header->biYPelsPerMeter = yPelsPerMeter;
    header->biClrUsed = colours;
    header->biClrImportant = colours;
    win32::GlobalUnlock(block);
    return block;
}

int GetDibDimensions(HGLOBAL dib, int *width, int *height)
{
    // Whenever 0 is returned, width and height keep their old values.
    if (dib == nullptr || width == nullptr || height == nullptr)
        return 0;
    const void *p = win32::GlobalLock(dib);
    if (p == nullptr)
        return 0;
    *width = GetDibWidth(p);
    *height = GetDibHeight(p);
    win32::GlobalUnlock(dib);
    return 1;
}

HGLOBAL ResizeDib(HGLOBAL dib, WORD newWidth, WORD newHeight)
{
    const SIZE_T sourceSize = win32::GlobalSize(dib);
    const void *source = win32::GlobalLock(dib);
    if (source == nullptr)
        return nullptr;
    const auto unlockSource = [dib] { win32::GlobalUnlock(dib); };
    // The block check comes first: it makes sure there are bytes for IsInfo to read.
    if (!DibFitsBlock(source, sourceSize) || !IsInfo(source)) {
        unlockSource();
        return nullptr;
    }
    // This refers into the locked source, so the source stays locked until the result is finished.
    const BITMAPINFOHEADER &header = *Info(source);
    const Geometry from{header.biWidth, std::abs(header.biHeight), header.biBitCount,
                        DibRowSize(header.biWidth, header.biBitCount)};
    if ((from.bits != 8 && from.bits != 24) || from.width == 0 || from.rows == 0) {
        unlockSource();
        return nullptr;
    }
    HGLOBAL result = CreatePackedDib(newWidth, newHeight, from.bits, header.biXPelsPerMeter, header.biYPelsPerMeter);
    if (result == nullptr) {
        unlockSource();
        return nullptr;
    }
    void *target = win32::GlobalLock(result);
    bool blendIndexes = true;
    if (from.bits == 8) {
        // Only the colours the source has: its table may be shorter than 256.
        const WORD colours = std::min<WORD>(GetDibColorCount(source), 256);
        const auto *table = reinterpret_cast<const RGBQUAD *>(static_cast<const BYTE *>(source) + InfoHeaderSize);
        // The target's table has 256 entries, hence the cap above. A source table of 11 fills the
        // first 11 and the rest stay zero.
        std::memcpy(static_cast<BYTE *>(target) + InfoHeaderSize, table, colours * sizeof(RGBQUAD));
        blendIndexes = GreyRamp(table, colours);
    }
    const Geometry to{newWidth, newHeight, from.bits, DibRowSize(newWidth, from.bits)};
    // The two pixel starts are found separately, since the tables may differ in length: an 8-bit
    // target's pixels begin at 40 + 1024 = 1064 even when the source's table is shorter.
    Resample(GetDibBits(source), from, GetDibBits(target), to, blendIndexes);
    win32::GlobalUnlock(result);
    unlockSource();
    return result;
}

} // namespace rvcam::common
