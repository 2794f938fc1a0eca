#include "platform/capture/jpeg_encoder.h"

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <gtest/gtest.h>

namespace capture {
namespace {

struct Tables {
    unsigned luminance0 = 0; // the first (DC) entry of each table
    unsigned chrominance0 = 0;
    bool progressive = false;
    QSize size;
};

// What a decoder sees in the stream's header.
Tables Read(const QByteArray &jpeg)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()), (unsigned long)jpeg.size());
    jpeg_read_header(&info, TRUE);
    Tables t{info.quant_tbl_ptrs[0]->quantval[0], info.quant_tbl_ptrs[1]->quantval[0],
             bool(jpeg_has_multiple_scans(&info)), QSize(int(info.image_width), int(info.image_height))};
    jpeg_destroy_decompress(&info);
    return t;
}

QImage Picture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
    return image;
}

TEST(JpegEncoder, EachFactorScalesItsOwnTable)
{
    // The standard tables' first entries are 16 (brightness) and 17 (colour);
    // quality q scales them by 5000 / q percent below 50, 200 - 2q above.
    struct Case {
        int lum, chrom;
        unsigned luminance0, chrominance0;
    } cases[] = {
        {1, 1, 1, 1},     // quality 100: every entry 1
        {51, 51, 16, 17}, // quality 50: the tables as they stand
        {24, 30, 7, 10},  // the capture window's values: quality 77 and 71
        {100, 1, 255, 1}, // quality 1 clipped to the baseline's 255
        {1, 100, 1, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lum << "/" << c.chrom);
        const QByteArray jpeg = EncodeJpeg(Picture(), {c.lum, c.chrom, false});
        ASSERT_FALSE(jpeg.isEmpty());
        const Tables t = Read(jpeg);
        EXPECT_EQ(t.luminance0, c.luminance0);
        EXPECT_EQ(t.chrominance0, c.chrominance0);
        EXPECT_EQ(t.size, QSize(64, 48));
        EXPECT_FALSE(t.progressive);
    }
}

TEST(JpegEncoder, ProgressiveOnRequestAndNothingForWhatCannotBeEncoded)
{
    EXPECT_TRUE(Read(EncodeJpeg(Picture(), {10, 10, true})).progressive);
    EXPECT_TRUE(EncodeJpeg(QImage(), {}).isEmpty());
    EXPECT_TRUE(EncodeJpeg(Picture(), {0, 10, false}).isEmpty());
    EXPECT_TRUE(EncodeJpeg(Picture(), {10, 101, false}).isEmpty());
    EXPECT_FALSE(QImage::fromData(EncodeJpeg(Picture(), {}), "jpg").isNull());
}

} // namespace
} // namespace capture
