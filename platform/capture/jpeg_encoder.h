#pragma once

#include <QByteArray>
#include <QImage>

namespace capture {

// How a still is compressed. Each factor, 1 to 100, scales its quantisation
// table as the JPEG library's quality scale does for quality 101 - factor:
// 1 keeps nearly every detail, 100 the least. LumFactor scales the
// brightness table, ChromFactor the colour table.
struct JpegSettings {
    int lumFactor = 10;
    int chromFactor = 10;
    bool progressive = false;
};

inline constexpr int LowestFactor = 1;
inline constexpr int HighestFactor = 100;

// The image as a baseline (or progressive) JFIF stream, colour subsampled
// 2x2. An empty image, or a factor outside 1..100, gives an empty result.
QByteArray EncodeJpeg(const QImage &image, const JpegSettings &settings);

} // namespace capture
