#include "camera/driver/pipeline/opencv/opencv_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "camera/driver/pipeline/conversion.h"
#include "camera/driver/pipeline/decoders.h"
#include "camera/driver/pipeline/test_area.h"

namespace rvcam::pipeline {
namespace {

using testing::MakePicture;
using testing::TestArea;

// Where OpenCV repeats the edge pixels and ours mirrors them, and as far in
// as the sharpening kernel carries a difference, the two need not agree.
constexpr int Margin = 4;

struct Frame {
    explicit Frame(const Picture &p) : t(p.width, p.height), bayer(p.height, p.width, CV_8U)
    {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                t.area.MosaicRow(y)[x] = bayer.at<uint8_t>(y, x) = p.Mosaic(x, y);
        MirrorMosaic(t.area);
    }
    TestArea t;
    cv::Mat bayer;
};

// The largest difference of two planes of rows of `columns` bytes, leaving
// out `margin` rows and columns at each edge.
int LargestDifference(const uint8_t *a, const uint8_t *b, int columns, int rows, int bytesPerPixel, int margin)
{
    int largest = 0;
    for (int y = margin; y < rows - margin; ++y)
        for (int x = margin * bytesPerPixel; x < (columns - margin) * bytesPerPixel; ++x) {
            const size_t i = static_cast<size_t>(y) * columns * bytesPerPixel + x;
            largest = std::max(largest, std::abs(a[i] - b[i]));
        }
    return largest;
}

struct Case {
    const char *name;
    int width, height;
    std::function<uint8_t(int x, int y, Channel c)> rule;
};

// Pictures that both interpolations reproduce exactly: flat colours at the
// camera's sizes, and planes tilted in x and y (ramps must stay inside 0 ..
// 255, so on smaller frames). Ours keeps matrixed values above 255 until
// the I420 planes are formed where OpenCV's bytes clip them, so no colour
// here is taken past white.
const Case Cases[] = {
    {"flat colour", 352, 288, [](int, int, Channel c) { return uint8_t(c == Red     ? 120
                                                                       : c == Green ? 100
                                                                                    : 80); }},
    {"flat grey", 320, 240, [](int, int, Channel) { return uint8_t{128}; }},
    {"flat green", 320, 240, [](int, int, Channel c) { return uint8_t(c == Red     ? 70
                                                                      : c == Green ? 150
                                                                                   : 110); }},
    {"tilted planes", 128, 96,
     [](int x, int y, Channel c) {
         return uint8_t(c == Red ? 50 + x : c == Green ? 80 + y : 80 + y);
     }},
    {"crossed planes", 96, 64,
     [](int x, int y, Channel c) {
         return uint8_t(c == Red ? 140 - x : c == Green ? 40 + x : 50 + y);
     }},
};

TEST(OpenCvConversion, MakesOurPictureWhereBothInterpolationsAgree)
{
    for (const Case &c : Cases) {
        for (int strength : {0, 5}) {
            SCOPED_TRACE(::testing::Message() << c.name << " strength " << strength);
            const int w = c.width, h = c.height;
            Frame frame(MakePicture(w, h, c.rule));
            opencv::Conversion theirs(w, h, strength);

            std::vector<uint8_t> ours(Rgb24Bytes(w, h)), baseline(ours.size());
            ASSERT_TRUE(LargeFrameToRgb24(frame.t.area, ours, ToneSteps{}, LargeFrameMatrix, strength));
            theirs.ToRgb24(frame.bayer, baseline);
            EXPECT_EQ(LargestDifference(ours.data(), baseline.data(), w, h, 3, Margin), 0);

            // Our I420 form works on 1/32 units and truncates; theirs on
            // bytes, each step rounded: a unit apart at most.
            ours.assign(I420Bytes(w, h), 0);
            baseline.assign(ours.size(), 0);
            ASSERT_TRUE(LargeFrameToI420(frame.t.area, ours, ToneSteps{}, LargeFrameMatrix, strength));
            theirs.ToI420(frame.bayer, baseline);
            EXPECT_LE(LargestDifference(ours.data(), baseline.data(), w, h, 1, Margin), 1) << "Y";
            const size_t y = static_cast<size_t>(w) * h, chroma = y / 4;
            for (size_t plane : {y, y + chroma})
                EXPECT_LE(LargestDifference(ours.data() + plane, baseline.data() + plane, w / 2, h / 2, 1, Margin / 2),
                          1)
                    << (plane == y ? "U" : "V");
        }
    }
}

// The sharpening alone, on noise, whose kernel responses fall on both sides
// of the threshold: the same corrections to the last bit, both forms.
TEST(OpenCvConversion, SharpensAsOursDoes)
{
    const int w = 352, h = 288;
    cv::Mat bgr(h, w, CV_8UC3);
    cv::RNG(5).fill(bgr, cv::RNG::UNIFORM, 0, 256);
    for (int strength : {3, 5}) {
        SCOPED_TRACE(strength);
        TestArea t(w, h);
        cv::Mat luma(h, w, CV_8U);
        std::vector<uint8_t> ours(Rgb24Bytes(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
                luma.at<uint8_t>(y, x) = t.area.LumaRow(y)[x] = static_cast<uint8_t>(
                    (9798 * p[2] + 19235 * p[1] + 3736 * p[0]) / 32768);
                std::copy_n(&p[0], 3, &ours[(static_cast<size_t>(h - 1 - y) * w + x) * 3]);
            }
        ASSERT_TRUE(SharpenRgb(t.area, ours, strength));
        std::vector<uint8_t> i420(I420Bytes(w, h));
        ASSERT_TRUE(SharpenLuma(t.area, i420, strength));

        opencv::Conversion theirs(w, h, strength);
        cv::Mat sharpened = bgr.clone(), flipped;
        theirs.Sharpen(sharpened, luma);
        cv::flip(sharpened, flipped, 0);
        EXPECT_TRUE(std::equal(ours.begin(), ours.end(), flipped.data));
        cv::Mat y = luma.clone();
        theirs.Sharpen(y, luma);
        EXPECT_TRUE(std::equal(y.data, y.data + y.total(), i420.begin()));
        // Noise is sharpened: the check above is not one of two copies.
        EXPECT_NE(cv::norm(y, luma, cv::NORM_INF), 0);
    }
}

}
}
