/*
 * Follows items from the camera's memory or a byte buffer to the saved file, and bitmap files back
 * into packed DIBs. RAW items are checked through the whole path: work bitmap, resize, JPEG, then
 * decoded again to compare colours. Other types must come out byte for byte. Counts of live global
 * blocks and open files, taken around the calls, show that success and failure both give back what
 * they took. The bitmap builders put files together field by field, so a case can spoil just one
 * value.
 */
#include "camera/common/dib.h"
#include "camera/contracts/storage_libraries.h"
#include "camera/contracts/twain_libraries.h"
#include "camera/storage/bitmap_file.h"
#include "camera/storage/knppcapi.h"
#include "camera/storage/raw_picture.h"
#include "camera/storage/testing/storage_fixture.h"
#include "platform/win32/bitmaps.h"
#include "platform/win32/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace storage {
namespace {

using testing::CameraMemory;
using testing::PatternBytes;
using testing::Recorder;

// The path that the RAW save builds for its work bitmap. The tests look here to see that it is
// gone again, after failures too.
const char WorkFile[] = "C:\\Documents and Settings\\User\\Application Data\\QD781TWN\\KNRawData.BMP";

// Two 2 x 2 cells side by side: orange-ish, then blue-ish.
std::vector<uint8_t> TwoCellRaw() { return RawFile(4, 2, {200, 100, 10, 20, 100, 50, 20, 250}); }

// The pixel's blue, green and red at (x, y) counted from the top of a locked 24-bit DIB.
std::array<int, 3> PixelAt(const void *dib, int x, int y)
{
    // Rows are stored bottom up, so y from the top becomes height - 1 - y: in a picture 1200 high,
    // y 600 is stored row 599. The step is the padded row size, not three times the width.
    const int width = rvcam::common::GetDibWidth(dib), height = rvcam::common::GetDibHeight(dib);
    const BYTE *row = rvcam::common::GetDibBits(dib) + size_t(height - 1 - y) * rvcam::common::DibRowSize(width, 24);
    return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
}

TEST(RawItemTest, ARawFileBecomesAJpegOfTheFullSizeThroughTheWorkBitmap)
{
    CameraMemory memory;
    memory.File("QD120/RAW0001.RAW", TwoCellRaw());
    // Taken after the camera memory is set up, so only blocks from the calls under test can change
    // the count.
    const size_t blocks = win32::GlobalLedger::LiveCount();
    {
        // The callback gets this object's address, so it has to outlive the handle; both end
        // inside this scope.
        Recorder recorder;
        StorageHandle h = KNPPCAPI_NewInit(&Recorder::Callback, &recorder);
        ASSERT_EQ(KNPPCAPI_Download(h), 0);
        KNPPCAPI_Reset(h);
    }
    EXPECT_EQ(win32::GlobalLedger::LiveCount(), blocks);
    EXPECT_EQ(win32::GetFileAttributesA(WorkFile), win32::INVALID_FILE_ATTRIBUTES);

    // The saved file keeps its camera name, so JPEG data sits under a .RAW extension. The returned
    // block belongs to the test, which frees it below.
    HGLOBAL picture = static_cast<HGLOBAL>(JPEG_2Dib("C:\\OUT\\RAW0001.RAW"));
    ASSERT_NE(picture, nullptr);
    const void *dib = win32::GlobalLock(picture);
    EXPECT_EQ(rvcam::common::GetDibWidth(dib), 1600);
    EXPECT_EQ(rvcam::common::GetDibHeight(dib), 1200);
    // Each cell is stretched over 800 of the 1600 columns. Columns 200 and 1400 lie 600 away from
    // the seam, clear of any blending between the cells.
    const std::array<int, 3> left = PixelAt(dib, 200, 600), right = PixelAt(dib, 1400, 600);
    // Blue, green, red. The left cell is 200 100 over 100 50, so red is its top left value, blue
    // its bottom right, and green the two others. The right cell, 10 20 over 20 250, gives 250,
    // 20, 10 in the same way.
    const std::array<int, 3> leftWanted = {50, 100, 200}, rightWanted = {250, 20, 10};
    for (int c = 0; c < 3; ++c) {
        // The tolerance allows for the loss of JPEG coding.
        EXPECT_NEAR(left[size_t(c)], leftWanted[size_t(c)], 12) << c;
        EXPECT_NEAR(right[size_t(c)], rightWanted[size_t(c)], 12) << c;
    }
    // The picture has to be freed before the count is compared again below, or it would show up as
    // a leak.
    win32::GlobalUnlock(picture);
    win32::GlobalFree(picture);
    EXPECT_EQ(JPEG_2Dib("C:\\OUT\\MISSING.JPG"), nullptr);
    // A file that is no JPEG: the decoder's error comes back as no picture, nothing left allocated.
    std::ofstream(memory.Outputs() / "BAD.JPG", std::ios::binary) << "\xFF\xD8\xFF\xE0 not a picture";
    EXPECT_EQ(JPEG_2Dib("C:\\OUT\\BAD.JPG"), nullptr);
    EXPECT_EQ(win32::GlobalLedger::LiveCount(), blocks);
    // One 24-bit pixel takes 3 bytes, padded to a row of 4.
    const uint8_t pixel[4] = {};
    // Each of the next four calls has one bad argument: quality 0, width 0, no pixels, a path that
    // is not absolute. The last call mends them all and succeeds, so the refusals come from those
    // arguments.
    EXPECT_EQ(JPEG_SaveBMPImg("C:\\OUT\\A.JPG", 0, 1, 1, pixel), 0);
    EXPECT_EQ(JPEG_SaveBMPImg("C:\\OUT\\A.JPG", 90, 0, 1, pixel), 0);
    EXPECT_EQ(JPEG_SaveBMPImg("C:\\OUT\\A.JPG", 90, 1, 1, nullptr), 0);
    EXPECT_EQ(JPEG_SaveBMPImg("relative.jpg", 90, 1, 1, pixel), 0);
    EXPECT_EQ(JPEG_SaveBMPImg("C:\\OUT\\A.JPG", 90, 1, 1, pixel), 1);
}

// Runs each case on a fresh camera memory and handle, and checks the output file, the work bitmap,
// the blocks and the open files along with the result.
TEST(ProcessItemTest, SavesByTypeAndRefusesWhatItCannotSave)
{
    struct Case {
        const char *label;
        int16_t type;
        std::vector<uint8_t> data;
        const char *path;
        int result;
    };
    // Six bytes are right for 3 x 2, so only the odd width, which cannot be split into 2 x 2
    // cells, is wrong.
    std::vector<uint8_t> oddRaw = RawFile(3, 2, std::vector<uint8_t>(6, 1));
    // One byte less than the 4 x 2 size in its header calls for.
    std::vector<uint8_t> shortRaw = TwoCellRaw();
    shortRaw.pop_back();
    // Type 0 is saved as it came, while 16 and 24 lie just outside the accepted range. The two
    // missing-folder cases give the same code by different routes: the RAW one gets through its
    // work bitmap and fails only at the JPEG. Arguments are checked before the type.
    const Case cases[] = {
        {"clip", DSC_IMGTYPE_VDO_CLIP, PatternBytes(700), "C:\\OUT\\A.AVI", ErrorNone},
        {"untyped", 0, PatternBytes(70), "C:\\OUT\\A.BIN", ErrorNone},
        {"other", DSC_IMGTYPE_OTHER, PatternBytes(7), "C:\\OUT\\A.TXT", ErrorNone},
        {"raw", DSC_IMGTYPE_RAWDATA, TwoCellRaw(), "C:\\OUT\\A.JPG", ErrorNone},
        {"rawNoMagic", DSC_IMGTYPE_RAWDATA, PatternBytes(100), "C:\\OUT\\A.JPG", ErrorRawWork},
        {"rawOddWidth", DSC_IMGTYPE_RAWDATA, oddRaw, "C:\\OUT\\A.JPG", ErrorRawWork},
        {"rawShort", DSC_IMGTYPE_RAWDATA, shortRaw, "C:\\OUT\\A.JPG", ErrorRawWork},
        {"rawEncoderFails", DSC_IMGTYPE_RAWDATA, TwoCellRaw(), "C:\\MISSING\\A.JPG", ErrorOutput},
        {"jpegFolderMissing", DSC_IMGTYPE_HIRES, PatternBytes(70), "C:\\MISSING\\A.JPG", ErrorOutput},
        {"typeBelow", 16, PatternBytes(7), "C:\\OUT\\A.TXT", ErrorType},
        {"typeAbove", 24, PatternBytes(7), "C:\\OUT\\A.TXT", ErrorType},
        {"typeSmall", 5, PatternBytes(7), "C:\\OUT\\A.TXT", ErrorType},
        {"noData", DSC_IMGTYPE_HIRES, {}, "C:\\OUT\\A.JPG", ErrorArguments},
        {"noPath", DSC_IMGTYPE_HIRES, PatternBytes(7), "", ErrorArguments},
    };
    for (const Case &c : cases) {
        CameraMemory memory;
        const size_t blocks = win32::GlobalLedger::LiveCount();
        StorageHandle h = KNPPCAPI_NewInit(nullptr, nullptr);
        ASSERT_NE(h, nullptr);
        // An empty vector's data pointer may or may not be null, so null is passed explicitly to
        // make the noData case definite.
        EXPECT_EQ(
            KNPPCAPI_ProcessItem(h, c.type, uint32_t(c.data.size()), c.data.empty() ? nullptr : c.data.data(), c.path),
            c.result)
            << c.label;
        // The part after the last backslash, or nothing for the empty path, which then skips the
        // check for a leftover file.
        const std::string file = std::strrchr(c.path, '\\') ? std::strrchr(c.path, '\\') + 1 : "";
        // A RAW item's output is a new JPEG, so only the other types can be compared with their
        // input.
        if (c.result == ErrorNone && c.type != DSC_IMGTYPE_RAWDATA) {
            EXPECT_EQ(memory.Output(file), c.data) << c.label;
        }
        // A failed save must leave no file under the requested name, not even a partial one.
        if (c.result != ErrorNone && !file.empty()) {
            EXPECT_FALSE(std::filesystem::exists(memory.Outputs() / file)) << c.label;
        }
        // Holds for each case: bad RAW data never gets as far as writing the work bitmap, and a
        // failed encoding still deletes it.
        EXPECT_EQ(win32::GetFileAttributesA(WorkFile), win32::INVALID_FILE_ATTRIBUTES) << c.label;
        KNPPCAPI_Reset(h);
        // Compared only after the reset, so blocks held by the handle are not mistaken for leaks.
        EXPECT_EQ(win32::GlobalLedger::LiveCount(), blocks) << c.label;
        EXPECT_EQ(win32::FileLedger::OpenFiles(), 0u) << c.label;
    }
    const uint8_t byte = 1;
    EXPECT_EQ(KNPPCAPI_ProcessItem(nullptr, 0, 1, &byte, "C:\\OUT\\A"), ErrorArguments);
}

// A bitmap file: headers, a gap of the given size, then the pixels.
std::vector<uint8_t> BitmapFile(const std::vector<uint8_t> &header, const std::vector<uint8_t> &table, uint32_t gap,
                                const std::vector<uint8_t> &pixels)
{
    // The pixel offset counts from the file's start, with 14 for the file header: 54 for a 40-byte
    // header alone, 64 with a gap of 10.
    const uint32_t offset = uint32_t(14 + header.size() + table.size() + gap);
    std::vector<uint8_t> out = {'B', 'M'};
    // Appends low byte first, as the file format stores its numbers.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    // The fields follow "BM" in file order: whole size at byte 2, reserved at 6, pixel offset at
    // 10. The plain 2 x 2 case has 54 + 16 = 70 bytes.
    put32(uint32_t(offset + pixels.size()));
    put32(0);
    put32(offset);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), table.begin(), table.end());
    // A filler value that stands out if the gap is ever taken for pixels.
    out.insert(out.end(), gap, 0xEE);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<uint8_t> InfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t colours = 0)
{
    // Zeroed first, so the compression field says uncompressed and the image size is left at 0.
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = bits;
    info.biClrUsed = colours;
    std::vector<uint8_t> out(sizeof info);
    std::memcpy(out.data(), &info, sizeof info);
    return out;
}

// The older 12-byte header, with 16-bit sizes and no colour count. Its colour table has 3 bytes an
// entry instead of 4.
std::vector<uint8_t> CoreHeader(uint16_t width, uint16_t height, uint16_t bits)
{
    const BITMAPCOREHEADER core{12, width, height, 1, bits};
    std::vector<uint8_t> out(sizeof core);
    std::memcpy(out.data(), &core, sizeof core);
    return out;
}

TEST(LoadBmpFileTest, TakesThePixelsFromTheirOffsetAndRefusesBadFiles)
{
    struct Case {
        const char *label;
        std::vector<uint8_t> file;
        size_t tableBytes;
        std::vector<uint8_t> pixels; // empty: refused
    };
    // Rows are padded to a multiple of 4: 2 pixels of 3 bytes are 6 and become 8, and 2 pixels of
    // 1 byte become 4.
    const std::vector<uint8_t> pixels24 = PatternBytes(2 * 8); // 2 x 2, rows of 8 bytes
    const std::vector<uint8_t> pixels8 = PatternBytes(2 * 4);
    const std::vector<uint8_t> grey = PatternBytes(256 * 4);
    const std::vector<uint8_t> coreTable = PatternBytes(256 * 3);
    std::vector<uint8_t> notBitmap = BitmapFile(InfoHeader(2, 2, 24), {}, 0, pixels24);
    notBitmap[1] = 'X';
    std::vector<uint8_t> cut = BitmapFile(InfoHeader(2, 2, 24), {}, 0, pixels24);
    // The headers still claim the full size, so the last row is one byte short.
    cut.pop_back();
    std::vector<uint8_t> offsetInHeader = BitmapFile(InfoHeader(2, 2, 24), {}, 0, pixels24);
    // Byte 10 is the low byte of the pixel offset. It turns 54 into 20, which lies inside the info
    // header.
    offsetInHeader[10] = 20;
    // An 8-bit picture without a colour count has 256 entries, 1024 bytes; a count of 2 means 8
    // bytes, and 300 is more than 8 bits can index. The huge width would overflow a 32-bit row
    // size. In unknownHeader the size field reads 0x14141414, and headerOnly ends after the
    // 14-byte file header.
    const Case cases[] = {
        {"plain", BitmapFile(InfoHeader(2, 2, 24), {}, 0, pixels24), 0, pixels24},
        {"gapBeforePixels", BitmapFile(InfoHeader(2, 2, 24), {}, 10, pixels24), 0, pixels24},
        {"topDown", BitmapFile(InfoHeader(2, -2, 24), {}, 0, pixels24), 0, pixels24},
        {"palette", BitmapFile(InfoHeader(2, 2, 8), grey, 6, pixels8), grey.size(), pixels8},
        {"usedColours", BitmapFile(InfoHeader(2, 2, 8, 2), PatternBytes(8), 0, pixels8), 8, pixels8},
        {"coreHeader", BitmapFile(CoreHeader(2, 2, 8), coreTable, 0, pixels8), coreTable.size(), pixels8},
        {"notBitmap", notBitmap, 0, {}},
        {"pixelsCut", cut, 0, {}},
        {"offsetInsideHeader", offsetInHeader, 0, {}},
        {"tooManyColours", BitmapFile(InfoHeader(2, 2, 8, 300), grey, 0, pixels8), 0, {}},
        {"hugeWidth", BitmapFile(InfoHeader(0x7FFFFFFF, 2, 24), {}, 0, pixels24), 0, {}},
        {"noWidth", BitmapFile(InfoHeader(0, 2, 24), {}, 0, pixels24), 0, {}},
        {"unknownHeader", BitmapFile(std::vector<uint8_t>(20, 0x14), {}, 0, pixels24), 0, {}},
        {"headerOnly", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, {}},
    };
    for (const Case &c : cases) {
        CameraMemory memory;
        {
            // The inner scope closes the stream, so the bytes are on disk before the file is
            // opened again.
            std::ofstream out(memory.Outputs() / "A.BMP", std::ios::binary);
            out.write(reinterpret_cast<const char *>(c.file.data()), std::streamsize(c.file.size()));
        }
        // Another reader that lets no one write: a read-only open still works.
        const HANDLE holder = win32::CreateFileA("C:\\OUT\\A.BMP", win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr,
                                                 win32::OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        const size_t blocks = win32::GlobalLedger::LiveCount();
        HGLOBAL dib = LoadBmpFile("C:\\OUT\\A.BMP");
        win32::CloseHandle(holder);
        // No expected pixels means the file must be refused, without a block left behind.
        if (c.pixels.empty()) {
            EXPECT_EQ(dib, nullptr) << c.label;
            EXPECT_EQ(win32::GlobalLedger::LiveCount(), blocks) << c.label;
            continue;
        }
        ASSERT_NE(dib, nullptr) << c.label;
        const auto *bytes = static_cast<const uint8_t *>(win32::GlobalLock(dib));
        // The header starts with its own size, 40 or 12 here, so the low byte is enough.
        const size_t headerSize = bytes[0];
        // The block must hold header, table and pixels with nothing between. The palette case
        // gives 40 + 1024 + 8 = 1072, without its gap of 6.
        EXPECT_EQ(win32::GlobalSize(dib), headerSize + c.tableBytes + c.pixels.size()) << c.label;
        // Header and table must equal the file's bytes from 14 on, as the file header is not kept.
        // A negative height therefore stays negative.
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + headerSize + c.tableBytes),
                  std::vector<uint8_t>(c.file.begin() + 14, c.file.begin() + 14 + long(headerSize + c.tableBytes)))
            << c.label;
        // GetDibBits works from the packed block alone, so a match shows that the pixels were
        // taken from the file's offset and moved up to the table. Their row order is unchanged,
        // for the top-down case as well.
        EXPECT_EQ(
            std::vector<uint8_t>(rvcam::common::GetDibBits(bytes), rvcam::common::GetDibBits(bytes) + c.pixels.size()),
            c.pixels)
            << c.label;
        win32::GlobalUnlock(dib);
        win32::GlobalFree(dib);
    }
    EXPECT_EQ(LoadBmpFile("C:\\OUT\\MISSING.BMP"), nullptr);
    EXPECT_EQ(LoadBmpFile(nullptr), nullptr);
}

} // namespace
} // namespace storage
