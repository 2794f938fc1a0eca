/*
 * Builds and rescales bitmaps held in one global memory block: a 40-byte header, then the pixel
 * rows. ResizeDib gets its target from CreatePackedDib, finds both pixel areas through GetDibBits
 * and blends source pixels into the new block. Locks taken here last for one scope, so the handles
 * come back unlocked and the caller has to free them.
 */
#include "packed_dib.h"

#include <cstring>

#include "win32/global_memory.h"

namespace hwx {

namespace {

#pragma pack(push, 2)
struct InfoHeader {
    DWORD Size;
    LONG Width;
    LONG Height;
    WORD Planes;
    WORD BitCount;
    DWORD Compression;
    DWORD SizeImage;
    LONG XPelsPerMeter;
    LONG YPelsPerMeter;
    DWORD ClrUsed;
    DWORD ClrImportant;
};
#pragma pack(pop)
// GetDibBits steps Size bytes past the start of the block, so the struct must be exactly as long
// as the Size written into it.
static_assert(sizeof(InfoHeader) == 40);

// Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
// = 3 words, so 12 bytes hold 9 bytes of colour.
DWORD rowBytes(LONG width, WORD bitCount) { return ((static_cast<DWORD>(width) * bitCount + 31) / 32) * 4; }

// Unlocks a block for the scope's life.
class Locked {
public:
    explicit Locked(HGLOBAL block) : block_(block), data_(win32::GlobalLock(block)) {}
    ~Locked()
    {
        if (data_ != nullptr)
            win32::GlobalUnlock(block_);
    }
    // A copy would unlock the same block a second time.
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
    void *data() const { return data_; }
    InfoHeader *header() const { return static_cast<InfoHeader *>(data_); }

private:
    HGLOBAL block_;
    void *data_;
};

} // namespace

HGLOBAL CreatePackedDib(int width, int height, WORD bitCount, LONG xPelsPerMeter, LONG yPelsPerMeter)
{
    const DWORD row = rowBytes(width, bitCount);
    const DWORD image = row * static_cast<DWORD>(height);
    HGLOBAL block = win32::GlobalAlloc(win32::GHND, sizeof(InfoHeader) + image);
    if (block == nullptr)
        return nullptr;
    const Locked dib(block);
    *dib.header() = {sizeof(InfoHeader), width, height, 1, bitCount, 0, image, xPelsPerMeter, yPelsPerMeter, 0, 0};
    return block;
}

BYTE *GetDibBits(void *dib) { return static_cast<BYTE *>(dib) + static_cast<InfoHeader *>(dib)->Size; }

HGLOBAL ResizeDib(HGLOBAL source, int width, int height)
{
    const Locked from(source);
    if (from.data() == nullptr || from.header()->Size != sizeof(InfoHeader) || from.header()->BitCount != 24)
        return nullptr;
    const InfoHeader in = *from.header();
    HGLOBAL result = CreatePackedDib(width, height, 24, in.XPelsPerMeter, in.YPelsPerMeter);
    if (result == nullptr)
        return nullptr;
    const Locked to(result);
    const BYTE *src = GetDibBits(from.data());
    BYTE *dst = GetDibBits(to.data());
    const DWORD srcRow = rowBytes(in.Width, 24);
    const DWORD dstRow = rowBytes(width, 24);
    const float sy = static_cast<float>(static_cast<long double>(height) / in.Height);
    const float sx = static_cast<float>(static_cast<long double>(width) / in.Width);
    for (int i = 0; i < height; ++i) {
        // Maps a target row back into the source: going from 2 rows to 4, sy is 2, so row 1 reads
        // y = 0.5, halfway between source rows 0 and 1.
        const float y = i / sy;
        const int y0 = static_cast<int>(y);
        const float fy = y - y0;
        for (int j = 0; j < width; ++j) {
            const float x = j / sx;
            const int x0 = static_cast<int>(x);
            const float fx = x - x0;
            const BYTE *tl = src + y0 * srcRow + x0 * 3;
            // In the last column or row a neighbour is missing, so all four samples become tl and
            // the blend gives tl back in both directions.
            const bool edge = x0 + 1 >= in.Width || y0 + 1 >= in.Height;
            const BYTE *tr = edge ? tl : tl + 3;
            const BYTE *bl = edge ? tl : tl + srcRow;
            const BYTE *br = edge ? tl : tl + srcRow + 3;
            for (int c = 0; c < 3; ++c) {
                const float top = tl[c] + fx * (tr[c] - tl[c]);
                const float bottom = bl[c] + fx * (br[c] - bl[c]);
                // Adding 0.5 makes the truncating cast round: a blend of 11.5 is stored as 12.
                dst[i * dstRow + j * 3 + c] = static_cast<BYTE>(top + (bottom - top) * fy + 0.5f);
            }
        }
    }
    return result;
}

} // namespace hwx
