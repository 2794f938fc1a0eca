// Per-frame cost of the pipeline at the camera's frame sizes, on one core.
// The goal at 352 x 288: decode, demosaic and conversion in at most 1.1 ms
// a frame (30 times real time at 30 frames a second), and demosaic plus
// conversion within 1.5 times OpenCV's Bayer conversion followed by its
// colour conversion on the same mosaics.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "pipeline/conversion.h"
#include "pipeline/decoders.h"
#include "pipeline/procamp.h"
#include "pipeline/scene.h"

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
            SmallFrameToI420(s.area, s.rgb, s.i420, ToneSteps{}, kSmallFrameMatrix, 2);
        else
            SmallFrameToRgb24(s.area, s.rgb, ToneSteps{}, kSmallFrameMatrix, 2);
    }
    SetRate(state);
}
BENCHMARK(BM_SmallFrame)->ArgsProduct({{176, 160}, {0, 1}});

// Demosaic and conversion alone, on a decoded mosaic.
void BM_LargeFrameConversion(benchmark::State &state)
{
    int w, h;
    Size(state, w, h);
    Stream s(w, h);
    DecodeC(s.area, s.raw, 0);
    const bool i420 = state.range(1) != 0;
    for (auto _ : state) {
        if (i420)
            LargeFrameToI420(s.area, s.i420, ToneSteps{}, kLargeFrameMatrix, 5);
        else
            LargeFrameToRgb24(s.area, s.rgb, ToneSteps{}, kLargeFrameMatrix, 5);
    }
    SetRate(state);
}
BENCHMARK(BM_LargeFrameConversion)->ArgsProduct({{352, 320}, {0, 1}});

// What the frame worker does for a large frame: decode and convert.
void BM_LargeFrame(benchmark::State &state)
{
    int w, h;
    Size(state, w, h);
    Stream s(w, h);
    const bool i420 = state.range(1) != 0;
    for (auto _ : state) {
        DecodeC(s.area, s.raw, 0);
        if (i420)
            LargeFrameToI420(s.area, s.i420, ToneSteps{}, kLargeFrameMatrix, 5);
        else
            LargeFrameToRgb24(s.area, s.rgb, ToneSteps{}, kLargeFrameMatrix, 5);
    }
    SetRate(state);
}
BENCHMARK(BM_LargeFrame)->ArgsProduct({{352, 320}, {0, 1}});

// The same mosaics through OpenCV: Bayer to BGR, then to bottom-up rows
// (RGB24) or to I420.
void BM_OpenCvBaseline(benchmark::State &state)
{
    int w, h;
    Size(state, w, h);
    Stream s(w, h);
    DecodeC(s.area, s.raw, 0);
    cv::setNumThreads(0);
    cv::Mat bayer(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y)
        std::copy_n(s.area.MosaicRow(y), w, bayer.ptr<uint8_t>(y));
    cv::Mat bgr, out;
    const bool i420 = state.range(1) != 0;
    for (auto _ : state) {
        // Green, red on the even rows: OpenCV names it by the second row.
        cv::cvtColor(bayer, bgr, cv::COLOR_BayerGB2BGR);
        if (i420)
            cv::cvtColor(bgr, out, cv::COLOR_BGR2YUV_I420);
        else
            cv::flip(bgr, out, 0);
        benchmark::DoNotOptimize(out.data);
    }
    SetRate(state);
}
BENCHMARK(BM_OpenCvBaseline)->ArgsProduct({{352, 320}, {0, 1}});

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
