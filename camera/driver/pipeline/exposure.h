#pragma once

// The camera's own exposure, white-balance and anti-flicker engine. Every
// fourth frame it turns the header statistics of the two metering windows
// into a luminance error, moves a step along a table of (exposure, gain)
// pairs, writes the sensor's exposure lines (register 9) and gain (0x35),
// and nudges the bridge's red and blue gains. The exposure of a step is
// scaled by 60 over the mains frequency, so a step exposes whole mains
// periods at 50 Hz as at 60 Hz; the shortest steps are kept for outdoors.

#include <array>
#include <atomic>
#include <cstdint>

#include "camera/driver/pipeline/frame_header.h"
#include "camera/driver/pipeline/registers.h"

namespace rvcam::pipeline {

struct ExposureEntry {
    uint16_t exposure;
    uint16_t gain;
};
constexpr int ExposureSteps = 140; // 0 .. 139
enum class ExposureTableId { C, D, E };
const std::array<ExposureEntry, ExposureSteps> &ExposureTable(ExposureTableId id);

// The stream's mode as the engine needs it, owned by the camera; the slow
// mode request and flag are shared with the frame path, which asks for the
// switch and reads the flag.
struct ExposureMode {
    int width = 352;
    int modeRow = 1;               // 1 .. 5
    uint16_t bridgeClock = 7;      // bridge register 0x8700
    uint16_t sensorTiming = 6;     // sensor register 6
    uint16_t bridgeMode = 1;       // bridge register 0x8702
    uint16_t exposureFlags = 0x10; // top bits of sensor register 9
    uint16_t slowModeRequest = 0;  // 1 enter, 2 leave, served by the next exposure write
    uint8_t slowMode = 0;
};

// Exposure scale of a mode: exposure lines per unit of the table's value,
// in 1/4096.
uint32_t ExposureScale(const ExposureMode &mode);
// The slow-mode scale of the large frames at a bridge clock value.
inline uint32_t SlowScale(uint16_t bridgeClock) { return 0xB000u / (bridgeClock + 1u); }

class ExposureEngine {
public:
    explicit ExposureEngine(ExposureRegisters &registers) : registers_(registers) {}

    // At every stream-information request: targets and counters; the
    // switches, gains and step are kept.
    void Initialise();
    // At chip initialisation, after the mode is chosen: limits, scale and
    // thresholds for the mode, then the current step and gains written.
    void Configure(ExposureMode &mode);
    void SetAutoExposure(bool on);
    void SetAutoWhiteBalance(bool on);
    // 0: indoors at 50 Hz, 1: indoors at 60 Hz, 2: outdoors; others change
    // nothing but rewrite the exposure.
    void SetFlickerMode(int mode);
    // After every delivered frame, with the latest statistics; nothing while
    // the statistics are being copied or another step runs.
    void Step(const FrameStatistics &statistics, bool statisticsBusy);
    // Writes the step's exposure and gain where they changed.
    uint32_t ApplyStep(int step);
    // Re-applies the current step at another scale (slow mode in or out).
    uint32_t Reapply(uint32_t scale);

    // Registry-backed settings.
    int currentStep = 0;
    uint16_t redGain = 0x40;
    uint16_t blueGain = 0x40;

    bool AutoExposure() const { return (switches_ & 1) != 0; }
    bool AutoWhiteBalance() const { return (switches_ & 2) != 0; }
    int Mains() const { return mains_; }
    bool Outdoor() const { return outdoor_; }
    int Average() const { return average_; }
    int Error() const { return error_; }
    int NearThreshold() const { return near_; }
    int RedDifference() const { return redDifference_; }
    int BlueDifference() const { return blueDifference_; }

private:
    void Measure(const FrameStatistics &s);
    void WhiteBalance();
    bool NudgeGain(uint16_t &gain, int difference);
    int Minimum() const { return outdoor_ ? OutdoorMinimum : IndoorMinimum; }

    static constexpr int Target = 96;
    static constexpr int OutdoorMinimum = 1;
    static constexpr int IndoorMinimum = 54;
    static constexpr int Maximum = 139;
    static constexpr int Period = 4;
    static constexpr int Phase = 3;

    ExposureRegisters &registers_;
    ExposureMode *mode_ = nullptr;
    const std::array<ExposureEntry, ExposureSteps> *table_ = &ExposureTable(ExposureTableId::C);
    uint32_t switches_ = 0;
    uint32_t scale_ = 5632;
    int mains_ = 60;
    bool outdoor_ = false;
    uint32_t frames_ = 0;
    int near_ = 4;
    int average_ = 0;
    int error_ = 0;
    int redDifference_ = 0;
    int blueDifference_ = 0;
    int tolerance_ = 2;
    std::array<int, 4> counters_{};
    std::array<int, 8> thresholds_{}; // T1 .. T8
    std::array<int, 8> limits_{};     // S1 .. S8
    // Kept only once written: a failed write is tried again next time.
    uint16_t lastExposure_ = 0xFFFE;
    uint16_t lastGain_ = 0;
    std::atomic<bool> busy_{false};
};

}
