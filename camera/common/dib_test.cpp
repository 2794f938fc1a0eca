/*
 * Checks the packed-bitmap functions on small pictures whose results can be worked out by hand.
 * Pictures are built either through CreatePackedDib or byte by byte, where a test needs a header
 * or table that function would not make. Pixels are read and written through a scoped lock, which
 * has to end before the block is freed. The fixture compares the number of live global blocks
 * before and after every test, so a test must free what it creates and a block leaked by the code
 * makes it fail.
 */
#include "camera/common/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace rvcam::common {
namespace {

class DibTest : public ::testing::Test {
protected:
    ~DibTest() override
    {
        // Resets the failure count so that an armed allocation failure does not carry over into a
        // later test.
        win32::GlobalLedger::FailNthAllocation(0);
        EXPECT_EQ(win32::GlobalLedger::LiveCount(), before_);
    }

    // Taken when the fixture is built, before the test body allocates anything, so the check is
    // against a baseline and not against zero.
    size_t before_ = win32::GlobalLedger::LiveCount();
};

// A locked view of a block for the scope.
class Locked {
public:
    explicit Locked(HGLOBAL block) : block_(block), p_(static_cast<BYTE *>(win32::GlobalLock(block))) {}
    // Unlocks at the end of the scope, so a helper that returns the block hands it out unlocked.
    ~Locked() { win32::GlobalUnlock(block_); }
    BYTE *get() const { return p_; }
    const BITMAPINFOHEADER &Header() const { return *reinterpret_cast<const BITMAPINFOHEADER *>(p_); }

private:
    HGLOBAL block_;
    BYTE *p_;
};

TEST_F(DibTest, CreatedBitmapHasTheSizesOfItsBitCount)
{
    // The row sizes come from rounding bits up to 32: 352 * 24 = 8448 bits are exactly 1056 bytes,
    // ten 1-bit pixels take 4 bytes, and three 16-bit pixels are 48 bits and take 8. The row of
    // height -3 expects the same sizes as the one of height 3, and the 0x0 picture is a bare
    // header.
    const struct {
        LONG width, height;
        WORD bits;
        DWORD colours, rowSize, imageSize;
    } cases[] = {
        {352, 288, 24, 0, 1056, 304128},
        {10, 3, 8, 256, 12, 36},
        {10, 2, 1, 2, 4, 8},
        {3, 1, 4, 16, 4, 4},
        {3, 2, 16, 0, 8, 16},
        {5, 1, 32, 0, 20, 20},
        {10, -3, 8, 256, 12, 36},
        {0, 0, 24, 0, 0, 0},
    };
    for (const auto &c : cases) {
        HGLOBAL block = CreatePackedDib(c.width, c.height, c.bits, 3780, 2835);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(win32::GlobalSize(block), 40 + 4 * c.colours + c.imageSize) << c.width << "x" << c.height;
        EXPECT_EQ(win32::GlobalFlags(block) & win32::GMEM_LOCKCOUNT, 0u) << "handed out unlocked";
        {
            const Locked dib(block);
            const BITMAPINFOHEADER &h = dib.Header();
            EXPECT_EQ(h.biSize, 40u);
            EXPECT_EQ(h.biWidth, c.width);
            EXPECT_EQ(h.biHeight, c.height);
            EXPECT_EQ(h.biPlanes, 1);
            EXPECT_EQ(h.biBitCount, c.bits);
            EXPECT_EQ(h.biCompression, BI_RGB);
            EXPECT_EQ(h.biSizeImage, c.imageSize);
            EXPECT_EQ(h.biXPelsPerMeter, 3780);
            EXPECT_EQ(h.biYPelsPerMeter, 2835);
            EXPECT_EQ(h.biClrUsed, c.colours);
            EXPECT_EQ(h.biClrImportant, c.colours);
            EXPECT_EQ(DibRowSize(c.width, c.bits), c.rowSize);
            // Finding the pixels depends on the stored colours-used value, so this ties the header
            // to the block's layout.
            EXPECT_EQ(GetDibBits(dib.get()), dib.get() + 40 + 4 * c.colours);
            const BYTE *rest = dib.get() + 40;
            // Covers the colour table, the pixels and the row padding alike.
            for (size_t i = 0; i < 4 * c.colours + c.imageSize; ++i)
                ASSERT_EQ(rest[i], 0) << "byte " << i;
        }
        int width = 0, height = 0;
        EXPECT_EQ(GetDibDimensions(block, &width, &height), 1);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        win32::GlobalFree(block);
    }
    int width = 0, height = 0;
    EXPECT_EQ(GetDibDimensions(nullptr, &width, &height), 0);
}

TEST_F(DibTest, ShortMemoryOrAnImpossibleSizeGivesNull)
{
    win32::GlobalLedger::FailNthAllocation(1);
    EXPECT_EQ(CreatePackedDib(352, 288, 24, 0, 0), nullptr);
    // The row alone is about 6.4 GB, over the limit, so DibRowSize gives 0 and the picture is
    // refused before any allocation.
    EXPECT_EQ(CreatePackedDib(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, 0), nullptr);
    // Five 24-bit pixels have a valid row size of 16, so it is the sign of the width that refuses
    // this one.
    EXPECT_EQ(CreatePackedDib(-5, 3, 24, 0, 0), nullptr);
}

TEST_F(DibTest, HeaderReadersServeBothHeaderForms)
{
    struct InfoDib {
        BITMAPINFOHEADER header;
        BYTE rest[1024];
    };
    const struct {
        WORD bits;
        DWORD used;
        WORD colours;
    } infoCases[] = {{8, 20, 20}, {8, 0, 256}, {24, 0, 0}, {4, 0, 16}, {1, 0, 2}, {16, 0, 0}};
    // A colours-used value of 20 wins over the 256 that 8 bits imply; with 0 the bit count
    // decides. The width of -7 comes back with its sign, as the readers return the field as
    // stored.
    for (const auto &c : infoCases) {
        InfoDib dib{};
        dib.header = {40, -7, 9, 1, c.bits, BI_RGB, 0, 0, 0, c.used, 0};
        EXPECT_EQ(GetDibColorCount(&dib), c.colours) << c.bits << " bits, " << c.used << " used";
        EXPECT_EQ(GetDibPaletteSize(&dib), 4u * c.colours);
        EXPECT_EQ(GetDibBits(&dib), reinterpret_cast<const BYTE *>(&dib) + 40 + 4 * c.colours);
        EXPECT_EQ(GetDibWidth(&dib), -7);
        EXPECT_EQ(GetDibHeight(&dib), 9);
    }
    struct CoreDib {
        BITMAPCOREHEADER header;
        // Room for 256 three-byte colours and a single 4-byte row, which makes the whole 12 + 768
        // + 4 = 784 bytes.
        BYTE rest[768 + 4];
    } core{};
    core.header = {12, 640, 480, 1, 8};
    EXPECT_EQ(GetDibWidth(&core), 640);
    EXPECT_EQ(GetDibHeight(&core), 480);
    EXPECT_EQ(GetDibColorCount(&core), 256);
    EXPECT_EQ(GetDibPaletteSize(&core), 768u) << "3-byte entries after a core header";
    EXPECT_EQ(GetDibBits(&core), reinterpret_cast<const BYTE *>(&core) + 12 + 768);
    EXPECT_FALSE(DibFitsBlock(&core, sizeof(core))) << "its pixels are not in the block";
    // Two rows of 4 need 788 bytes, 4 more than there are.
    core.header = {12, 4, 2, 1, 8};
    EXPECT_FALSE(DibFitsBlock(&core, sizeof(core)));
    core.header.bcHeight = 1;
    EXPECT_TRUE(DibFitsBlock(&core, sizeof(core))) << "12 + 768 + one row of 4";
    EXPECT_FALSE(DibFitsBlock(&core, sizeof(core) - 1));
}

// A 24-bit picture with every channel of pixel (x, y) in memory row order
// set to one value.
HGLOBAL GreyPicture(LONG width, LONG height, const std::vector<BYTE> &values)
{
    // The two resolutions differ so that a swap of them would show after resizing.
    HGLOBAL block = CreatePackedDib(width, height, 24, 100, 200);
    const Locked dib(block);
    BYTE *bits = GetDibBits(dib.get());
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x)
            std::memset(bits + y * DibRowSize(width, 24) + 3 * x, values[y * width + x], 3);
    }
    return block;
}

// One channel is enough, because GreyPicture gives all three the same value. Row padding is left
// out, so the result compares directly with a list of pixels.
std::vector<BYTE> BlueChannel(HGLOBAL block)
{
    const Locked dib(block);
    const LONG width = dib.Header().biWidth, height = dib.Header().biHeight;
    std::vector<BYTE> out;
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x)
            out.push_back(GetDibBits(dib.get())[y * DibRowSize(width, 24) + 3 * x]);
    }
    return out;
}

TEST_F(DibTest, ResizeBlendsInsideAndRepeatsThePixelAtTheRightAndLowerEdges)
{
    using Values = std::vector<BYTE>;
    // In the first case the source positions are 0, 0.5, 1 and 1.5 on both axes. Pixel (1, 1)
    // blends all four values to 87.5 and rounds to 88. Pixel (2, 1) sits in the last column, so it
    // is a plain copy of 100 with no share of the 50 beneath it.
    const struct {
        LONG width, height;
        Values source;
        WORD newWidth, newHeight;
        Values expected;
    } cases[] = {
        // Inside, the four neighbours blend; past the last column or row
        // all four are the pixel itself.
        {2, 2, {0, 100, 200, 50}, 4, 4, {0, 50, 100, 100, 100, 88, 100, 100, 200, 200, 50, 50, 200, 200, 50, 50}},
        // One row: every pixel's lower neighbour is outside.
        {2, 1, {10, 90}, 4, 1, {10, 10, 90, 90}},
        // Same size: every fraction is 0, every pixel is copied.
        {3, 2, {1, 2, 3, 4, 5, 6}, 3, 2, {1, 2, 3, 4, 5, 6}},
        // Shrinking samples at whole source positions.
        {4, 1, {1, 2, 3, 4}, 2, 1, {1, 3}},
    };
    for (const auto &c : cases) {
        HGLOBAL source = GreyPicture(c.width, c.height, c.source);
        HGLOBAL result = ResizeDib(source, c.newWidth, c.newHeight);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(BlueChannel(result), c.expected) << c.width << "x" << c.height;
        // The source is read again after the resize, which also shows that its block is still
        // valid.
        EXPECT_EQ(BlueChannel(source), c.source) << "the source is left as it was";
        {
            const Locked dib(result);
            EXPECT_EQ(dib.Header().biBitCount, 24);
            EXPECT_EQ(dib.Header().biXPelsPerMeter, 100);
            EXPECT_EQ(dib.Header().biYPelsPerMeter, 200);
        }
        EXPECT_EQ(win32::GlobalFlags(source) & win32::GMEM_LOCKCOUNT, 0u);
        win32::GlobalFree(result);
        win32::GlobalFree(source);
    }
}

TEST_F(DibTest, ResizeKeepsChannelsApartInA24BitPicture)
{
    HGLOBAL source = CreatePackedDib(2, 2, 24, 0, 0);
    {
        const Locked dib(source);
        BYTE *bits = GetDibBits(dib.get());
        const BYTE row0[] = {0, 10, 200, 100, 20, 0}; // blue, green, red per pixel
        const BYTE row1[] = {0, 30, 0, 100, 40, 0};
        std::memcpy(bits, row0, 6);
        // Two 24-bit pixels take 6 bytes and are padded to 8, so the second row starts at byte 8.
        std::memcpy(bits + 8, row1, 6);
    }
    HGLOBAL result = ResizeDib(source, 4, 4);
    {
        const Locked dib(result);
        // Target rows are 12 bytes, so this is byte 15. Its source position is (0.5, 0.5), which
        // weights the four source pixels equally; the channels hold different values so that
        // mixing them would change the averages.
        const BYTE *pixel = GetDibBits(dib.get()) + DibRowSize(4, 24) + 3; // (1, 1)
        EXPECT_EQ(pixel[0], 50);                                           // (0 + 100 + 0 + 100) / 4
        EXPECT_EQ(pixel[1], 25);                                           // (10 + 20 + 30 + 40) / 4
        EXPECT_EQ(pixel[2], 50);                                           // (200 + 0 + 0 + 0) / 4
    }
    win32::GlobalFree(result);
    win32::GlobalFree(source);
}

// An 8-bit 2x2 picture of indexes 0 and 10 side by side, with a table of
// the given length whose entry i is grey level i or a colour.
HGLOBAL IndexedPicture(bool grey, DWORD tableLength)
{
    const DWORD bytes = 40 + 4 * tableLength + 2 * 4;
    // Allocated by hand because CreatePackedDib gives every 8-bit picture a table of 256, and a
    // case here needs a shorter one.
    HGLOBAL block = win32::GlobalAlloc(win32::GHND, bytes);
    const Locked dib(block);
    auto *header = reinterpret_cast<BITMAPINFOHEADER *>(dib.get());
    *header = {40, 2, 2, 1, 8, BI_RGB, 8, 0, 0, tableLength, 0};
    auto *table = reinterpret_cast<RGBQUAD *>(dib.get() + 40);
    for (DWORD i = 0; i < tableLength; ++i) {
        const BYTE level = static_cast<BYTE>(i);
        // The colour table has green falling as the index rises, so entry 10 holds 245, which
        // tells it from the ramp's 10.
        table[i] = grey ? RGBQUAD{level, level, level, 0} : RGBQUAD{level, static_cast<BYTE>(255 - level), 7, 0};
    }
    BYTE *bits = GetDibBits(dib.get());
    const BYTE rows[] = {0, 10, 0, 0, 0, 10, 0, 0};
    std::memcpy(bits, rows, sizeof(rows));
    return block;
}

TEST_F(DibTest, EightBitIndexesBlendOnlyUnderTheGreyRamp)
{
    // The pixel in between lies at position 0.5. Under the ramp, 0 and 10 blend to 5; with the
    // nearest pixel, a fraction of one half rounds up to the neighbour, 10.
    const struct {
        bool grey;
        DWORD tableLength;
        BYTE between; // the result pixel between the two source pixels
    } cases[] = {
        {true, 256, 5},
        {false, 256, 10}, // nearest: never an index between two colours
        {false, 11, 10},  // a short table is copied as long as it is
    };
    for (const auto &c : cases) {
        HGLOBAL source = IndexedPicture(c.grey, c.tableLength);
        HGLOBAL result = ResizeDib(source, 4, 2);
        ASSERT_NE(result, nullptr);
        {
            const Locked dib(result);
            const auto *table = reinterpret_cast<const RGBQUAD *>(dib.get() + 40);
            EXPECT_EQ(table[10].rgbGreen, c.grey ? 10 : 245) << "the colour table travels";
            // Both colour cases expect 0 for different reasons: the full table holds 255 - 255
            // there, and the short one never reached this entry, so it kept the zero of the new
            // block.
            EXPECT_EQ(table[255].rgbGreen, c.tableLength == 256 ? (c.grey ? 255 : 0) : 0);
            const BYTE *bits = GetDibBits(dib.get());
            EXPECT_EQ(bits[0], 0);
            EXPECT_EQ(bits[1], c.between) << (c.grey ? "grey" : "colour");
            EXPECT_EQ(bits[3], 10);
        }
        win32::GlobalFree(result);
        win32::GlobalFree(source);
    }
}

TEST_F(DibTest, ResizeRefusesSourcesItCannotReadSafely)
{
    // Lies properly inside its block, so the bit count is what refuses it.
    HGLOBAL sixteen = CreatePackedDib(4, 4, 16, 0, 0);
    // The header claims 100 rows of 300 bytes, while the block has room for 10 bytes after it.
    HGLOBAL truncated = win32::GlobalAlloc(win32::GHND, 40 + 10);
    {
        const Locked dib(truncated);
        *reinterpret_cast<BITMAPINFOHEADER *>(dib.get()) = {40, 100, 100, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    }
    // Two rows of 8 bytes fit exactly, so DibFitsBlock accepts this one and ResizeDib refuses it
    // for its header form.
    HGLOBAL core = win32::GlobalAlloc(win32::GHND, 12 + 16);
    {
        const Locked dib(core);
        *reinterpret_cast<BITMAPCOREHEADER *>(dib.get()) = {12, 2, 2, 1, 24};
    }
    HGLOBAL oddHeader = win32::GlobalAlloc(win32::GHND, 64);
    {
        const Locked dib(oddHeader);
        // Neither 40 nor 12; taken as an offset, it would put the pixels far outside the 64-byte
        // block.
        const DWORD size = 0x7FFFFFF0;
        std::memcpy(dib.get(), &size, 4);
    }
    // The cast gives the braced list a single element type, which a bare nullptr among handles
    // would not.
    for (HGLOBAL bad : {sixteen, truncated, core, oddHeader, static_cast<HGLOBAL>(nullptr)})
        EXPECT_EQ(ResizeDib(bad, 8, 8), nullptr);
    for (HGLOBAL block : {sixteen, truncated, core, oddHeader})
        win32::GlobalFree(block);

    HGLOBAL fine = CreatePackedDib(4, 4, 24, 0, 0);
    // Armed after the source is made, so the failure hits the one allocation ResizeDib makes, that
    // of the result.
    win32::GlobalLedger::FailNthAllocation(1);
    EXPECT_EQ(ResizeDib(fine, 8, 8), nullptr);
    EXPECT_EQ(win32::GlobalFlags(fine) & win32::GMEM_LOCKCOUNT, 0u) << "unlocked on the way out";
    win32::GlobalFree(fine);
}

} // namespace
} // namespace rvcam::common
