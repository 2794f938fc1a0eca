#pragma once

// The proc-amp tables: brightness, contrast, gamma, hue and saturation
// applied in software to I420 planes. One set per driver, shared by every
// frame; a table is rebuilt only when its setting changed since the build
// it was made for (the first build makes them all).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace rvcam::pipeline {

// The settings at which a table is the identity.
constexpr int NeutralBrightness = 128;
constexpr int NeutralContrast = 0;
constexpr int NeutralGamma = 0;
constexpr int NeutralHue = 0;
constexpr int NeutralSaturation = 32;

class ProcAmp {
public:
    ProcAmp();

    // What a build remade, for callers that care (and tests).
    enum Rebuilt : unsigned {
        RebuiltBrightness = 1,
        RebuiltContrast = 2,
        RebuiltGamma = 4,
        RebuiltHue = 8,
        RebuiltSaturation = 16,
    };
    // Rebuilds the tables whose setting changed, then the luma table
    // (contrast, then gamma, then brightness) and the chroma table.
    unsigned Build(int brightness, int contrast, int gamma, int hue, int saturation);

    const std::array<uint8_t, 256> &Brightness() const { return brightness_; }
    const std::array<uint8_t, 256> &Contrast() const { return contrast_; }
    const std::array<uint8_t, 256> &Gamma() const { return gamma_; }
    const std::array<uint8_t, 256> &LumaTable() const { return luma_; }
    const std::array<uint8_t, 256> &ChromaTable() const { return chroma_; }
    // Indexed by V * 256 + U: the new V and the new U.
    const std::vector<uint8_t> &HueV() const { return hueV_; }
    const std::vector<uint8_t> &HueU() const { return hueU_; }

    // The camera's order on an I420 picture: luma table when brightness,
    // contrast or gamma is off neutral, hue tables when hue is, chroma
    // table when saturation is. False before the first build or when the
    // picture is too small.
    bool Apply(std::span<uint8_t> i420, int width, int height) const;

private:
    void BuildBrightness(int b);
    void BuildContrast(int c);
    void BuildGamma(int g);
    void BuildHue(int t);
    void BuildSaturation(int s);

    // The settings of the last build; start outside every range.
    int brightnessFor_ = -1, contrastFor_ = -1, gammaFor_ = -1, hueFor_ = -1, saturationFor_ = -1;
    bool built_ = false;
    std::array<uint8_t, 256> brightness_{}, contrast_{}, gamma_{}, luma_{}, saturation_{}, chroma_{};
    std::vector<uint8_t> hueV_, hueU_;
};

// Replaces each byte by table[byte]; nothing without a plane or a table.
void ApplyTable(uint8_t *plane, size_t count, const uint8_t *table);
// For every sample pair, both looked up with the values from before.
void ApplyHue(uint8_t *vPlane, uint8_t *uPlane, const uint8_t *tableV, const uint8_t *tableU, int columns, int rows);

// The gamma curves 0 (identity) to 9 (display gamma 1.2 .. 2.8).
const std::array<uint8_t, 256> &GammaCurve(int index);
// sin(k / 2 degrees) in units of 2^-30, k = 0 .. 719.
const std::array<int32_t, 720> &SineTable();

}
