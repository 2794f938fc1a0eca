#pragma once

// The large-frame conversion's work done with OpenCV's own steps, as the
// yardstick of the benchmarks: its bilinear Bayer interpolation, then the
// fixed tone curve by cv::LUT, the large-frame colour matrix by
// cv::transform, the sharpening kernel by cv::filter2D, and the rows turned
// bottom-up (RGB24) or the planes of I420. Each step rounds to the same
// integers as ours where OpenCV lets it (floors by a bias under a half), so
// that on pictures both interpolations reproduce the two agree; the luma
// for the RGB24 form's sharpening is OpenCV's own, rounded where ours
// truncates.

#include <cstdint>
#include <span>

#include <opencv2/core.hpp>

namespace rvcam::pipeline::opencv {

class Conversion {
public:
    Conversion(int width, int height, int strength);

    // From a w x h mosaic (green, red on the even rows).
    void ToRgb24(const cv::Mat &bayer, std::span<uint8_t> rgb);
    void ToI420(const cv::Mat &bayer, std::span<uint8_t> i420);
    // The shortest chain OpenCV has to the same planes: its own BGR to I420
    // step after the tone and the matrix, then the Y plane's sharpening.
    // Its rounding and chroma sampling are its own, so its pictures differ
    // from ours by a little; a yardstick of speed only.
    void ToI420Lean(const cv::Mat &bayer, std::span<uint8_t> i420);

    // The steps, for checking one at a time. Pictures are top-down BGR.
    void Demosaic(const cv::Mat &bayer, cv::Mat &bgr) const;
    void ToneAndMatrix(cv::Mat &bgr) const;
    // The correction of every pixel from the luma's kernel response, added
    // to each channel of a BGR picture or to a Y plane; rows 0, 1 and h - 1
    // as they are.
    void Sharpen(cv::Mat &picture, const cv::Mat &luma);

private:
    int width_, height_, strength_;
    cv::Mat tone_, matrix_, yuvMatrix_, kernel_;
    cv::Mat bgr_, gray_, yuv_, response_, weak_, raise_, lower_, raise3_, lower3_;
};

}
