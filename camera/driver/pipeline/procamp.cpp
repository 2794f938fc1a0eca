/*
 * Turns five picture settings into byte lookup tables and runs them over the Y, U and V planes of
 * a frame. Build remakes the tables whose setting differs from the recorded one, then fuses
 * contrast, gamma and brightness into a single table, so that Apply needs one lookup per luma
 * byte. Hue treats U and V as a pair and needs two tables of 65536 entries. Apply reads the
 * recorded settings to decide which steps to skip, so it refuses to run until Build has been
 * called.
 */
#include "camera/driver/pipeline/procamp.h"

#include <algorithm>
#include <cmath>

#include "camera/driver/pipeline/tables.h"

namespace rvcam::pipeline {

namespace {

std::array<uint8_t, 256> Identity()
{
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<uint8_t>(i);
    return t;
}

struct Point {
    int x;
    int y;
    bool operator==(const Point &) const = default;
};

// Appends the flat pieces of the quadratic Bezier (a, b, d), coordinates
// in units of 1/256, subdividing at the midpoint until the control point
// lies within an eighth of a pixel of the curve's middle.
void Subdivide(Point a, Point b, Point d, std::vector<Point> &points)
{
    const Point ab{(a.x + b.x) >> 1, (a.y + b.y) >> 1};
    const Point bd{(b.x + d.x) >> 1, (b.y + d.y) >> 1};
    const Point mid{(ab.x + bd.x) >> 1, (ab.y + bd.y) >> 1};
    // The gap b - mid is (2b - a - d) / 4 and shrinks to about a quarter with each halving, which
    // is what ends the recursion.
    if (std::abs(b.x - mid.x) <= 32 && std::abs(b.y - mid.y) <= 32) {
        const Point start{a.x >> 8, a.y >> 8};
        // A piece starts where the previous one ended, so its start is left out when it is already
        // the last point.
        if (points.empty() || points.back() != start)
            points.push_back(start);
        points.push_back({b.x >> 8, b.y >> 8});
        points.push_back({d.x >> 8, d.y >> 8});
        return;
    }
    Subdivide(a, ab, mid, points);
    Subdivide(mid, bd, d, points);
}

// Appends the start and every point up to and including the end.
void Line(Point from, Point to, std::vector<Point> &points)
{
    const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
    const int sx = to.x > from.x ? 1 : -1, sy = to.y > from.y ? 1 : -1;
    const int longer = std::max(dx, dy), shorter = std::min(dx, dy);
    Point p = from;
    points.push_back(p);
    int error = 0;
    // The side step is taken whenever the summed error reaches the longer distance, which happens
    // exactly `shorter` times, so the line ends on `to`. From (0, 0) to (4, 2) the side steps fall
    // on the second and fourth moves. With equal ends the loop does not run and the single point
    // stands.
    for (int i = 0; i < longer; ++i) {
        error += shorter;
        const bool side = error >= longer;
        if (side)
            error -= longer;
        if (dx >= dy) {
            p.x += sx;
            if (side)
                p.y += sy;
        } else {
            p.y += sy;
            if (side)
                p.x += sx;
        }
        points.push_back(p);
    }
}

}

const std::array<uint8_t, 256> &GammaCurve(int index)
{
    // Computed once, on the first call. Curve 5 has the exponent 1 / 2, so 64 becomes floor(255 *
    // sqrt(64 / 255)) = 127. Curve 0 is filled from integers, which keeps floating-point rounding
    // out of the identity.
    static const std::array<std::array<uint8_t, 256>, 10> curves = [] {
        std::array<std::array<uint8_t, 256>, 10> c{};
        c[0] = Identity();
        for (int k = 1; k < 10; ++k)
            for (int i = 0; i < 256; ++i)
                c[k][i] = static_cast<uint8_t>(std::floor(255.0 * std::pow(i / 255.0, 1.0 / (1.0 + 0.2 * k))));
        return c;
    }();
    return curves[std::clamp(index, 0, 9)];
}

const std::array<int32_t, 720> &SineTable()
{
    static const std::array<int32_t, 720> sine = [] {
        // A quarter wave, mirrored, so that the table is exactly symmetric.
        std::array<int32_t, 720> s{};
        for (int k = 0; k <= 180; ++k)
            s[k] = static_cast<int32_t>(std::sin(k * M_PI / 360.0) * 1073741824.0);
        for (int k = 181; k < 360; ++k)
            s[k] = s[360 - k];
        // The second half turn is the first one negated, so the first 360 entries must be complete
        // here.
        for (int k = 360; k < 720; ++k)
            s[k] = -s[k - 360];
        return s;
    }();
    return sine;
}

ProcAmp::ProcAmp() : hueV_(65536), hueU_(65536) {}

unsigned ProcAmp::Build(int brightness, int contrast, int gamma, int hue, int saturation)
{
    unsigned rebuilt = 0;
    if (!built_ || brightness != brightnessFor_) {
        BuildBrightness(brightness);
        rebuilt |= RebuiltBrightness;
    }
    if (!built_ || contrast != contrastFor_) {
        BuildContrast(contrast);
        rebuilt |= RebuiltContrast;
    }
    if (!built_ || gamma != gammaFor_) {
        BuildGamma(gamma);
        rebuilt |= RebuiltGamma;
    }
    if (!built_ || hue != hueFor_) {
        BuildHue(hue);
        rebuilt |= RebuiltHue;
    }
    if (!built_ || saturation != saturationFor_) {
        BuildSaturation(saturation);
        rebuilt |= RebuiltSaturation;
    }
    built_ = true;
    // Settings are recorded as passed, before the builders clamp them, so going from brightness
    // 255 to 300 remakes an identical table.
    brightnessFor_ = brightness;
    contrastFor_ = contrast;
    gammaFor_ = gamma;
    hueFor_ = hue;
    saturationFor_ = saturation;
    // With neutral contrast, gamma 5 and brightness 138, the entry for 64 goes through 64 and 127
    // to 137.
    for (int i = 0; i < 256; ++i)
        luma_[i] = brightness_[gamma_[contrast_[i]]];
    chroma_ = saturation_;
    return rebuilt;
}

void ProcAmp::BuildBrightness(int b)
{
    b = std::clamp(b, 0, 255);
    for (int i = 0; i < 256; ++i)
        brightness_[i] = Clamp8(b + i - 128);
}

void ProcAmp::BuildGamma(int g) { gamma_ = GammaCurve(g); }

void ProcAmp::BuildContrast(int c)
{
    // Zero and below leave the picture as it is.
    if (c <= 0) {
        contrast_ = Identity();
        return;
    }
    c = std::min(c, 10000);
    // Control points with y pointing down (y' = 255 - y), scaled by 256.
    auto scaled = [](int x, int y) { return Point{x << 8, y << 8}; };
    // Two quadratic pieces meet at (128, 128). At c = 1 the control points p1 and p3 are (64, 192)
    // and (191, 63), almost on the diagonal; at c = 10000 they are (128, 255) and (128, 0), so the
    // curve stands upright in the middle.
    const Point p0 = scaled(0, 255);
    const Point p1 = scaled((64 * c + 640000) / 10000, (63 * c + 1920000) / 10000);
    const Point p2 = scaled(128, 128);
    const Point p3 = scaled((1920000 - 64 * c) / 10000, (640000 - 64 * c) / 10000);
    const Point p4 = scaled(255, 0);
    std::vector<Point> corners;
    Subdivide(p0, p1, p2, corners);
    Subdivide(p2, p3, p4, corners);
    std::vector<Point> dense;
    for (size_t i = 0; i + 1 < corners.size(); ++i)
        Line(corners[i], corners[i + 1], dense);
    // A steep stretch puts several points in one column, and neighbouring lines share an end. The
    // walk runs rightwards and upwards, so the first point of a column, its darkest output, is the
    // one kept.
    std::array<bool, 256> seen{};
    for (const Point &p : dense) {
        if (p.x < 0 || p.x > 255 || seen[p.x])
            continue;
        seen[p.x] = true;
        contrast_[p.x] = Clamp8(255 - p.y);
    }
    // The curve is continuous in x; keep the table whole all the same.
    for (int i = 1; i < 256; ++i)
        if (!seen[i])
            contrast_[i] = contrast_[i - 1];
}

void ProcAmp::BuildHue(int t)
{
    t = std::clamp(t, 0, 719);
    const std::array<int32_t, 720> &sine = SineTable();
    // The cosine is the sine a quarter turn (180 half degrees) further on. The products need 64
    // bits: 128 * 2^30 does not fit in 32.
    const int64_t cosine = sine[(t + 180) % 720];
    const int64_t s = sine[t];
    for (int j = -128; j < 128; ++j) {
        for (int k = -128; k < 128; ++k) {
            // Rotates the offsets j (V) and k (U). A corner such as (-128, -128) has length 181
            // and can turn out of range, hence the clamps. At t = 180 the cosine is 0, so V takes
            // k and U takes -j.
            const int f = std::clamp(static_cast<int>((j * cosine + k * s) >> 30), -128, 127);
            const int q = std::clamp(static_cast<int>((k * cosine - j * s) >> 30), -128, 127);
            const size_t index = static_cast<size_t>(j + 128) * 256 + (k + 128);
            hueV_[index] = static_cast<uint8_t>(f + 128);
            hueU_[index] = static_cast<uint8_t>(q + 128);
        }
    }
}

void ProcAmp::BuildSaturation(int s)
{
    s = std::clamp(s, 0, 63);
    for (int i = 0; i < 256; ++i) {
        const int sum = s * (i - 128);
        // A setting of 32 is unity, divided out by the shift. The upper bound is needed because
        // 4096 >> 5 would be 128, one too many. For s = 48 and i = 100 the sum is -1344, giving
        // -42 and the entry 86.
        const int scaled = sum >= 4096 ? 127 : (sum < -4096 ? -128 : sum >> 5);
        saturation_[i] = static_cast<uint8_t>(scaled + 128);
    }
}

bool ProcAmp::Apply(std::span<uint8_t> i420, int width, int height) const
{
    const size_t lumaBytes = static_cast<size_t>(width) * height;
    const size_t chromaBytes = static_cast<size_t>(width / 2) * (height / 2);
    if (!built_ || width <= 0 || height <= 0 || i420.size() < lumaBytes + 2 * chromaBytes)
        return false;
    // Formed only after the size check, since both pointers reach past the luma into the span.
    uint8_t *u = i420.data() + lumaBytes;
    uint8_t *v = u + chromaBytes;
    if (brightnessFor_ != NeutralBrightness || contrastFor_ != NeutralContrast || gammaFor_ != NeutralGamma)
        ApplyTable(i420.data(), lumaBytes, luma_.data());
    if (hueFor_ != NeutralHue)
        ApplyHue(v, u, hueV_.data(), hueU_.data(), width / 2, height / 2);
    // Saturation has to follow hue: both steps can clip, so swapping them would change strong
    // colours.
    if (saturationFor_ != NeutralSaturation) {
        ApplyTable(u, chromaBytes, chroma_.data());
        ApplyTable(v, chromaBytes, chroma_.data());
    }
    return true;
}

void ApplyTable(uint8_t *plane, size_t count, const uint8_t *table)
{
    if (plane == nullptr || table == nullptr)
        return;
    // The table must hold 256 entries, as a plane byte can have any value.
    for (size_t i = 0; i < count; ++i)
        plane[i] = table[plane[i]];
}

void ApplyHue(uint8_t *vPlane, uint8_t *uPlane, const uint8_t *tableV, const uint8_t *tableU, int columns, int rows)
{
    if (vPlane == nullptr || uPlane == nullptr || tableV == nullptr || tableU == nullptr)
        return;
    const size_t count = static_cast<size_t>(columns) * rows;
    for (size_t i = 0; i < count; ++i) {
        const size_t index = static_cast<size_t>(vPlane[i]) * 256 + uPlane[i];
        vPlane[i] = tableV[index];
        uPlane[i] = tableU[index];
    }
}

}
