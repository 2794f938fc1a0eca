// Per-frame cost of the pipeline at the camera's frame sizes, on one core.
// The goals: decode, demosaic and conversion at least 30 times real time
// (30 frames a second), and demosaic plus conversion within 1.5 times the
// same work done with OpenCV's steps on the same mosaics (its Bayer
// interpolation, the tone curve, the colour matrix, the sharpening kernel
// and the row order). The two run in turn within each benchmark, so that
// the ratio they print compares them under one load of the machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <opencv2/core.hpp>

#include "camera/driver/pipeline/conversion.h"
#include "camera/driver/pipeline/decoders.h"
#include "camera/driver/pipeline/opencv/opencv_conversion.h"
#include "camera/driver/pipeline/procamp.h"
#include "camera/driver/pipeline/scene.h"

namespace rvcam::pipeline {
namespace {

struct Stream {
    Stream(int w, int h) : mosaic(115840), luma(115840), rgb(Rgb24Bytes(w, h)), i420(I420Bytes(w, h))
    {
        area.Setup(w, h, mosaic, luma);
        EncoderC encoder;
        raw = RawFrame(Scene(w, h).Capture(3, SensorExposure{0x10C8, 20}), 1, encoder);
    }
    std::vector<uint8_t> mosaic, luma, rgb, i420, raw;
    WorkArea area;
};

void Size(benchmark::State &state, int &w, int &h)
{
    w = static_cast<int>(state.range(0));
    h = w == 352 ? 288 : w == 320 ? 240 : w == 176 ? 144 : 120;
}

void SetRate(benchmark::State &state) { state.SetItemsProcessed(state.iterations()); }

void BM_DecodePacked(benchmark::State &state)
{
    int w, h;
    Size(state, w, h);
    Stream s(w, h);
    for (auto _ : state)
        benchmark::DoNotOptimize(w == 176 ? DecodeA(s.area, s.raw, s.rgb) : DecodeB(s.area, s.raw, s.rgb));
    SetRate(state);
}
BENCHMARK(BM_DecodePacked)->Arg(176)->Arg(160);

void BM_DecodeMosaic(benchmark::State &state)
{
    int w, h;
    Size(state, w, h);
    Stream s(w, h);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeC(s.area, s.raw, 0));
    SetRate(state);
}
BENCHMARK(BM_DecodeMosaic)->Arg(352)->Arg(320);

void BM_SmallFrame(benchmark::State &state)
{
    int w, h;
    Size(state, w, h);
    Stream s(w, h);
    const bool i420 = state.range(1) != 0;
    for (auto _ : state) {
        if (w == 176)
            DecodeA(s.area, s.raw, s.rgb);
        else
            DecodeB(s.area, s.raw, s.rgb);
        if (i420)
            SmallFrameToI420(s.area, s.rgb, s.i420, ToneSteps{}, SmallFrameMatrix, 2);
        else
            SmallFrameToRgb24(s.area, s.rgb, ToneSteps{}, SmallFrameMatrix, 2);
    }
    SetRate(state);
}
BENCHMARK(BM_SmallFrame)->ArgsProduct({{176, 160}, {0, 1}});

constexpr int Strength = 5;

// OpenCV's steps on a copy of the decoded mosaic of a stream.
struct Yardstick {
    Yardstick(Stream &s, int w, int h) : conversion(w, h, Strength), bayer(h, w, CV_8UC1)
    {
        cv::setNumThreads(0);
        for (int y = 0; y < h; ++y)
            std::copy_n(s.area.MosaicRow(y), w, bayer.ptr<uint8_t>(y));
    }
    void Run(Stream &s, bool i420)
    {
        if (i420)
            conversion.ToI420(bayer, s.i420);
        else
            conversion.ToRgb24(bayer, s.rgb);
    }
    void RunLean(Stream &s) { conversion.ToI420Lean(bayer, s.i420); }
    opencv::Conversion conversion;
    cv::Mat bayer;
};

void Convert(Stream &s, bool i420)
{
    if (i420)
        LargeFrameToI420(s.area, s.i420, ToneSteps{}, LargeFrameMatrix, Strength);
    else
        LargeFrameToRgb24(s.area, s.rgb, ToneSteps{}, LargeFrameMatrix, Strength);
}

// Our step timed as the benchmark's time, OpenCV's right after it, both
// summed for the ratio; for I420 also OpenCV's lean chain, in the same turn
// (vs_opencv_lean).
template <typename Ours>
void AgainstOpenCv(benchmark::State &state, Stream &s, int w, int h, bool i420, Ours ours)
{
    using Clock = std::chrono::steady_clock;
    Yardstick opencv(s, w, h);
    Clock::duration oursTotal{}, theirsTotal{}, leanTotal{};
    for (auto _ : state) {
        const auto start = Clock::now();
        ours();
        const auto middle = Clock::now();
        opencv.Run(s, i420);
        const auto end = Clock::now();
        if (i420)
            opencv.RunLean(s);
        leanTotal += Clock::now() - end;
        oursTotal += middle - start;
        theirsTotal += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    SetRate(state);
    const auto ratio = [&](Clock::duration theirs) {
        return static_cast<double>(oursTotal.count()) / static_cast<double>(theirs.count());
    };
    state.counters["vs_opencv"] = ratio(theirsTotal);
    if (i420)
        state.counters["vs_opencv_lean"] = ratio(leanTotal);
}

// Demosaic and conversion alone, on a decoded mosaic.
void BM_LargeFrameConversion(benchmark::State &state)
{
    int w, h;
    Size(state, w, h);
    Stream s(w, h);
    DecodeC(s.area, s.raw, 0);
    const bool i420 = state.range(1) != 0;
    AgainstOpenCv(state, s, w, h, i420, [&] { Convert(s, i420); });
}
BENCHMARK(BM_LargeFrameConversion)->ArgsProduct({{352, 320}, {0, 1}})->UseManualTime();

// What the frame worker does for a large frame: decode and convert; its
// pace against the camera's 30 frames a second.
void BM_LargeFrame(benchmark::State &state)
{
    int w, h;
    Size(state, w, h);
    Stream s(w, h);
    const bool i420 = state.range(1) != 0;
    for (auto _ : state) {
        DecodeC(s.area, s.raw, 0);
        Convert(s, i420);
    }
    SetRate(state);
    state.counters["vs_real_time"] = benchmark::Counter(static_cast<double>(state.iterations()) / 30,
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LargeFrame)->ArgsProduct({{352, 320}, {0, 1}});

// OpenCV's steps alone: like for like (0, 1) and the lean I420 chain (2).
void BM_OpenCvBaseline(benchmark::State &state)
{
    int w, h;
    Size(state, w, h);
    Stream s(w, h);
    DecodeC(s.area, s.raw, 0);
    Yardstick opencv(s, w, h);
    const int form = static_cast<int>(state.range(1));
    for (auto _ : state) {
        if (form == 2)
            opencv.RunLean(s);
        else
            opencv.Run(s, form == 1);
    }
    SetRate(state);
}
BENCHMARK(BM_OpenCvBaseline)->ArgsProduct({{352, 320}, {0, 1, 2}});

void BM_I420ToRgb24(benchmark::State &state)
{
    Stream s(352, 288);
    for (auto _ : state)
        I420ToRgb24(s.i420, s.rgb, 352, 288);
    SetRate(state);
}
BENCHMARK(BM_I420ToRgb24);

void BM_ProcAmpApply(benchmark::State &state)
{
    Stream s(352, 288);
    ProcAmp p;
    p.Build(150, 3000, 3, 40, 45);
    for (auto _ : state)
        p.Apply(s.i420, 352, 288);
    SetRate(state);
}
BENCHMARK(BM_ProcAmpApply);

}
}
