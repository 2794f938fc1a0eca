#include "camera/driver/pipeline/opencv/opencv_conversion.h"

#include <opencv2/imgproc.hpp>

#include "camera/driver/pipeline/conversion.h"
#include "camera/driver/pipeline/tables.h"

namespace rvcam::pipeline::opencv {

namespace {

// Added before OpenCV rounds to the nearest integer, so that values whose
// fractions lie on a grid of 1/64 or finer round down as ours truncate.
constexpr double Floor = -0.5 + 1.0 / 64;

// Luma weights in units of 1/32768, chroma scales of the blue and red
// differences, the way the conversion to I420 works them out.
constexpr double Yr = 9798.0 / 32768, Yg = 19235.0 / 32768, Yb = 3736.0 / 32768;
constexpr double Ub = 18481.0 / 32768, Vr = 23396.0 / 32768;

}

Conversion::Conversion(int width, int height, int strength)
    : width_(width),
      height_(height),
      strength_(strength),
      tone_(1, 256, CV_8U),
      matrix_(3, 4, CV_32F),
      yuvMatrix_((cv::Mat_<float>(3, 4) << Yb, Yg, Yr, Floor,     //
                  Ub * (1 - Yb), -Ub * Yg, -Ub * Yr, 128 + Floor, //
                  -Vr * Yb, -Vr * Yg, Vr * (1 - Yr), 128 + Floor)),
      kernel_((cv::Mat_<float>(4, 4) << 0, -1, -2, -1, -1, 2, 3, 0, -2, 3, 4, -1, -1, 0, -1, -2))
{
    std::copy(ToneCurve.begin(), ToneCurve.end(), tone_.ptr<uint8_t>());
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            matrix_.at<float>(i, j) = static_cast<float>(LargeFrameMatrix[i][j] / 16384.0);
        matrix_.at<float>(i, 3) = static_cast<float>(Floor);
    }
}

void Conversion::Demosaic(const cv::Mat &bayer, cv::Mat &bgr) const
{
    // Green, red on the even rows: OpenCV names the pattern by the second
    // row.
    cv::cvtColor(bayer, bgr, cv::COLOR_BayerGB2BGR);
}

void Conversion::ToneAndMatrix(cv::Mat &bgr) const
{
    cv::LUT(bgr, tone_, bgr);
    cv::transform(bgr, bgr, matrix_);
}

void Conversion::Sharpen(cv::Mat &picture, const cv::Mat &luma)
{
    if (strength_ == 0)
        return;
    // Rows r - 2 .. r + 1 and columns x - 2 .. x + 1 about the anchor; the
    // columns beyond the edges mirror as the luma plane's margins do.
    cv::filter2D(luma, response_, CV_16S, kernel_, cv::Point(2, 2), 0, cv::BORDER_REFLECT_101);
    // Responses whose sixteenths are -1, 0 or 1 are noise.
    cv::inRange(response_, -16, 31, weak_);
    response_.setTo(0, weak_);
    // A correction raises or lowers a pixel, never both; as bytes, the
    // saturating steps clip the sum as ours does.
    response_.convertTo(raise_, CV_8U, strength_ / 32.0, Floor);
    response_.convertTo(lower_, CV_8U, -strength_ / 32.0, -Floor);
    if (picture.channels() == 3) {
        cv::cvtColor(raise_, raise3_, cv::COLOR_GRAY2BGR);
        cv::cvtColor(lower_, lower3_, cv::COLOR_GRAY2BGR);
    }
    const cv::Mat &raise = picture.channels() == 3 ? raise3_ : raise_;
    const cv::Mat &lower = picture.channels() == 3 ? lower3_ : lower_;
    const cv::Range rows(2, height_ - 1);
    cv::Mat inner = picture.rowRange(rows);
    cv::add(inner, raise.rowRange(rows), inner);
    cv::subtract(inner, lower.rowRange(rows), inner);
}

void Conversion::ToRgb24(const cv::Mat &bayer, std::span<uint8_t> rgb)
{
    Demosaic(bayer, bgr_);
    ToneAndMatrix(bgr_);
    cv::cvtColor(bgr_, gray_, cv::COLOR_BGR2GRAY);
    Sharpen(bgr_, gray_);
    cv::Mat out(height_, width_, CV_8UC3, rgb.data());
    cv::flip(bgr_, out, 0);
}

void Conversion::ToI420(const cv::Mat &bayer, std::span<uint8_t> i420)
{
    Demosaic(bayer, bgr_);
    ToneAndMatrix(bgr_);
    cv::transform(bgr_, yuv_, yuvMatrix_);
    const cv::Size half(width_ / 2, height_ / 2);
    cv::Mat y(height_, width_, CV_8U, i420.data());
    cv::Mat u(half, CV_8U, i420.data() + static_cast<size_t>(width_) * height_);
    cv::Mat v(half, CV_8U, u.data + static_cast<size_t>(half.area()));
    cv::extractChannel(yuv_, y, 0);
    Sharpen(y, y);
    // Each chroma sample the mean of its 2 x 2 block.
    cv::extractChannel(yuv_, gray_, 1);
    cv::resize(gray_, u, half, 0, 0, cv::INTER_AREA);
    cv::extractChannel(yuv_, gray_, 2);
    cv::resize(gray_, v, half, 0, 0, cv::INTER_AREA);
}

void Conversion::ToI420Lean(const cv::Mat &bayer, std::span<uint8_t> i420)
{
    Demosaic(bayer, bgr_);
    ToneAndMatrix(bgr_);
    cv::Mat planes(height_ * 3 / 2, width_, CV_8U, i420.data());
    cv::cvtColor(bgr_, planes, cv::COLOR_BGR2YUV_I420);
    cv::Mat y = planes.rowRange(0, height_);
    Sharpen(y, y);
}

}
