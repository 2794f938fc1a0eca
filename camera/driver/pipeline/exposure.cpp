/*
 * Drives the sensor's exposure and gain and the bridge's colour gains from the metered statistics.
 * Initialise resets the control state, then Configure picks the table, scale and limits that Step
 * relies on. On every fourth counted frame Step measures, moves currentStep and passes it to
 * ApplyStep, which compares the table entry with the last values kept and writes the difference.
 * The setters and Reapply go through ApplyStep too, after spoiling the kept exposure so that the
 * write happens.
 */
#include "camera/driver/pipeline/exposure.h"

#include <algorithm>
#include <cstdlib>

namespace rvcam::pipeline {

namespace {

// A run of steps sharing one exposure while the gain rises by one per step: {54, 63, 36, 9} gives
// step 54 exposure 36 and gain 9, and step 63 gain 18.
struct Block {
    int first, last;
    uint16_t exposure, firstGain;
};

template <size_t N>
std::array<ExposureEntry, ExposureSteps> Expand(const Block (&blocks)[N])
{
    // Step 0 lies in no block and stays {0, 0}; ApplyStep never reads it because it clamps to 1.
    std::array<ExposureEntry, ExposureSteps> t{};
    for (const Block &b : blocks)
        for (int step = b.first; step <= b.last; ++step)
            t[step] = {b.exposure, static_cast<uint16_t>(b.firstGain + (step - b.first))};
    return t;
}

// Steps 31 .. 33 of table C expose 4, not 9: at 9 with their high gains
// they would be twice as bright as step 34, and an outdoor scene that needs
// steps 34 .. 40 would swing between 30 and 31 without ever settling.
constexpr Block TableC[] = {{1, 10, 1, 9},    {11, 20, 2, 9},     {21, 30, 4, 9},     {31, 33, 4, 19},
                            {34, 43, 9, 9},   {44, 53, 18, 9},    {54, 63, 36, 9},    {64, 73, 73, 9},
                            {74, 97, 145, 9}, {98, 114, 290, 16}, {115, 139, 580, 16}};
constexpr Block TableD[] = {{1, 6, 1, 13},    {7, 16, 2, 9},      {17, 26, 4, 9},     {27, 33, 8, 9},
                            {34, 43, 14, 9},  {44, 53, 28, 9},    {54, 63, 57, 9},    {64, 73, 113, 9},
                            {74, 97, 227, 9}, {98, 114, 454, 16}, {115, 139, 908, 16}};
constexpr Block TableE[] = {{1, 10, 2, 9},      {11, 23, 4, 9},     {24, 33, 9, 9},   {34, 43, 18, 9},
                            {44, 53, 36, 9},    {54, 63, 61, 9},    {64, 73, 122, 9}, {74, 97, 244, 9},
                            {98, 114, 488, 16}, {115, 139, 976, 16}};

// Statistics luminance: each product divided on its own, as the camera does.
int WindowLuma(const WindowStatistics &w, int &green)
{
    green = (w.green1 + w.green2) / 2;
    // Dividing each product separately loses fractions, so a grey of 96 reads 28 + 10 + 56 = 94.
    return (w.red * 299 / 1000 + w.blue * 114 / 1000 + green * 587 / 1000) & 0xFF;
}

}

const std::array<ExposureEntry, ExposureSteps> &ExposureTable(ExposureTableId id)
{
    // Built once, on the first call, and alive until the program ends, so the engine may keep a
    // pointer to a table.
    static const std::array<ExposureEntry, ExposureSteps> c = Expand(TableC), d = Expand(TableD), e = Expand(TableE);
    return id == ExposureTableId::C ? c : (id == ExposureTableId::D ? d : e);
}

uint32_t ExposureScale(const ExposureMode &mode)
{
    const bool firstRow = mode.modeRow <= 1;
    switch (mode.width) {
    case 176: return firstRow ? 0x1B000 / 21 : 0x1B000 / 21 / 2;
    case 160: return firstRow ? 0x19000 / 25 : 0x19000 / 25 / 2;
    // Clock 7 gives 45056 / 8 = 5632, or 1.375 lines per table unit at 60 Hz.
    default: return SlowScale(mode.bridgeClock);
    }
}

void ExposureEngine::Initialise()
{
    near_ = 4;
    lastExposure_ = 0xFFFE;
    lastGain_ = 0;
    counters_ = {};
    mains_ = 60;
    outdoor_ = false;
    frames_ = 0;
    tolerance_ = 2;
}

void ExposureEngine::Configure(ExposureMode &mode)
{
    // The engine keeps this pointer, and ApplyStep later writes through it, so the mode must
    // outlive its use here.
    mode_ = &mode;
    scale_ = ExposureScale(mode);
    table_ = &ExposureTable(mode.width == 160                        ? ExposureTableId::E
                            : mode.width == 176 && mode.modeRow <= 1 ? ExposureTableId::D
                                                                     : ExposureTableId::C);
    near_ = 4;
    counters_ = {};
    frames_ = 0;
    // Darkening T5 .. T8 and brightening T1 .. T4 around the target, and
    // the steps beyond which each band no longer pushes.
    const int t = Target;
    // With a target of 96 these are 88, 72, 56, 40 for a dark picture and 104, 88, 72, 56 for a
    // bright one. Step compares them with the error, not with the average.
    thresholds_ = {t - 8, t - 24, t - 40, t - 56, t + 8, t - 8, t - 24, t - 40};
    // These come to steps 120, 122, 125, 128 when brightening and 85, 74, 71, 68 when darkening.
    limits_ = {Maximum - t / 5,
               Maximum - thresholds_[0] / 5,
               Maximum - thresholds_[1] / 5,
               Maximum - thresholds_[2] / 5,
               IndoorMinimum + (253 - t) / 5,
               IndoorMinimum + thresholds_[4] / 5,
               IndoorMinimum + thresholds_[5] / 5,
               IndoorMinimum + thresholds_[6] / 5};
    // Force both writes.
    lastGain_ = 0xFFFF;
    // No table entry matches these: the kept exposure is compared as 0x7FF0, while the tables end
    // at exposure 976 and gain 40.
    lastExposure_ = 0xFFF0;
    ApplyStep(!outdoor_ && currentStep < IndoorMinimum ? IndoorMinimum : currentStep);
    registers_.WriteBridge(0x8651, redGain);
    registers_.WriteBridge(0x8653, blueGain);
}

void ExposureEngine::SetAutoExposure(bool on)
{
    if (on) {
        switches_ |= 1;
        // Counting starts over, so the first measurement comes with the third Step that runs.
        frames_ = 0;
    } else {
        switches_ &= ~1u;
        registers_.WriteBridge(0x8602, 0);
    }
}

// Takes effect only while auto exposure is on, since Step reaches the white balance inside that
// branch.
void ExposureEngine::SetAutoWhiteBalance(bool on) { switches_ = on ? (switches_ | 2) : (switches_ & ~2u); }

void ExposureEngine::SetFlickerMode(int mode)
{
    if (mode == 0 || mode == 1) {
        outdoor_ = false;
        mains_ = mode == 0 ? 50 : 60;
        currentStep = std::max(currentStep, IndoorMinimum);
    } else if (mode == 2) {
        // The mains frequency is left alone, so outdoor exposures still scale by the last indoor
        // choice.
        outdoor_ = true;
    }
    // The line count depends on the mains as well as the step, so an unchanged step must still be
    // written.
    lastExposure_ = 0xFFF0;
    ApplyStep(currentStep);
}

// Any slow mode request must be in the mode before this call, because the forced exposure write is
// what serves it.
uint32_t ExposureEngine::Reapply(uint32_t scale)
{
    scale_ = scale;
    lastExposure_ = 0xFFF0;
    return ApplyStep(currentStep);
}

uint32_t ExposureEngine::ApplyStep(int step)
{
    // This is the outdoor range; holding the indoor minimum is up to the callers.
    step = std::clamp(step, OutdoorMinimum, Maximum);
    const ExposureEntry entry = (*table_)[step];
    const bool exposureChanged = entry.exposure != (lastExposure_ & 0x7FFF);
    const bool gainChanged = entry.gain != lastGain_;
    if (!exposureChanged && !gainChanged)
        return StatusSuccess;
    uint32_t status = StatusSuccess;
    if (exposureChanged) {
        // Register 7 holds the sensor's exposure while both halves change.
        status = registers_.WriteSensor(7, 0x40AB);
        if (status != StatusSuccess)
            return status;
        // Kept before the write: a failed write is repeated only when a
        // later step changes the value again.
        lastExposure_ = entry.exposure;
        // Rounded to the nearest line. Step 54 of table C at scale 5632 gives 36 * 5632 / 4096 =
        // 49.5, so 50 lines at 60 Hz, and 59 at 50 Hz.
        uint32_t lines = (entry.exposure * scale_ * 60u / static_cast<uint32_t>(mains_) + 2048u) / 4096u;
        lines = std::max(lines, 1u);
        const uint16_t flags = mode_ != nullptr ? mode_->exposureFlags : 0x10;
        // The low twelve bits carry the line count and the flags sit above them: 798 lines with
        // flags 0x10 become 0x131E.
        const uint16_t value = static_cast<uint16_t>((((lines >> 8) & 0x0F) | flags) << 8 | (lines & 0xFF));
        status = registers_.WriteSensor(9, value);
        if (status != StatusSuccess)
            return status;
    }
    if (gainChanged) {
        lastGain_ = entry.gain;
        const uint16_t value = entry.gain <= 63 ? entry.gain : static_cast<uint16_t>((entry.gain | 0x80) / 2);
        status = registers_.WriteSensor(0x35, value);
        if (status != StatusSuccess)
            return status;
    }
    if (exposureChanged) {
        status = registers_.WriteSensor(7, 0x40AA);
        if (status != StatusSuccess)
            return status;
        // The request is cleared only after the sensor takes its timing, so if that write fails it
        // waits for the next exposure change.
        if (mode_ != nullptr && mode_->slowModeRequest != 0) {
            status = registers_.WriteSensor(6, mode_->sensorTiming);
            if (status != StatusSuccess)
                return status;
            registers_.WriteBridge(0x8700, mode_->bridgeClock);
            if (mode_->width == 176)
                registers_.WriteBridge(0x8702, mode_->bridgeMode);
            mode_->slowMode = mode_->slowModeRequest == 1 ? 1 : 0;
            mode_->slowModeRequest = 0;
        }
    }
    return status;
}

void ExposureEngine::Measure(const FrameStatistics &s)
{
    int green1 = 0, green2 = 0;
    int y1 = WindowLuma(s.window1, green1);
    if (y1 == 0)
        y1 = 1;
    const int y2 = WindowLuma(s.window2, green2);
    redDifference_ = static_cast<int8_t>(static_cast<uint8_t>(s.window2.red - green2));
    blueDifference_ = static_cast<int8_t>(static_cast<uint8_t>(s.window2.blue - green2));
    average_ = (y1 + y2) / 2;
    error_ = std::abs(Target - average_);
}

void ExposureEngine::Step(const FrameStatistics &statistics, bool statisticsBusy)
{
    // The statistics test comes first so that a skipped call does not claim busy_. Once claimed,
    // every path must reach the store at the end, or no later step would run.
    if (statisticsBusy || busy_.exchange(true))
        return;
    ++frames_;
    const bool measuring = frames_ % Period == Phase;
    if (measuring)
        Measure(statistics);
    if (measuring && AutoExposure()) {
        if (error_ > near_ && average_ != Target) {
            // The first band that holds decides how many counters push.
            const bool dark = average_ < Target;
            const int base = dark ? 0 : 4;
            int band = 0;
            for (; band < 4; ++band) {
                const bool room = dark ? currentStep < limits_[base + band] : currentStep > limits_[base + band];
                if (error_ > thresholds_[base + band] && room)
                    break;
            }
            if (band == 4)
                counters_ = {};
            for (int i = band; i < 4; ++i)
                ++counters_[i];
            const bool pushing = std::any_of(counters_.begin(), counters_.end(), [](int c) { return c > 0; });
            // A band that holds gives a move of an eighth of the error, otherwise the move is one
            // step. Average 36 at step 100 has error 60: bands 0 and 1 fail, band 2 holds (60 >
            // 56, 100 < 125), and the step moves by 7 to 107.
            const int move = pushing ? error_ / 8 : 1;
            currentStep = std::clamp(currentStep + (dark ? move : -move), Minimum(), Maximum);
            ApplyStep(currentStep);
        }
        // Once settled a scene has to move 9 away to start a correction;
        // a correction goes on until it is within 4.
        if (error_ > near_) {
            near_ = 4;
        } else {
            near_ = 8;
            counters_ = {};
        }
        if (currentStep < Maximum && AutoWhiteBalance())
            WhiteBalance();
    }
    busy_.store(false);
}

// A positive difference means the colour exceeds green, so its gain goes down. The result tells
// the caller whether a bridge write is needed.
bool ExposureEngine::NudgeGain(uint16_t &gain, int d)
{
    if (d < tolerance_ && d > -tolerance_)
        return false;
    // A difference of exactly 2 moves nothing but widens the tolerance to 4, so a following 3 is
    // ignored; one of 4 or more narrows it again.
    tolerance_ = 2;
    int g = gain;
    if (d > 8)
        g -= 8;
    else if (d > 4)
        g -= 4;
    else if (d > 2)
        g -= 1;
    else if (d < -8)
        g += 8;
    else if (d < -4)
        g += 4;
    else if (d < -2)
        g += 1;
    else
        tolerance_ = 4;
    // Done in int so that 5 - 8 stops at 1 instead of wrapping.
    g = std::clamp(g, 1, 255);
    const bool changed = g != gain;
    gain = static_cast<uint16_t>(g);
    return changed;
}

void ExposureEngine::WhiteBalance()
{
    // Red goes first and shares the tolerance with blue: a red difference of 2 makes a blue
    // difference of 3 pass unchanged in the same call.
    if (NudgeGain(redGain, redDifference_))
        registers_.WriteBridge(0x8651, redGain);
    if (NudgeGain(blueGain, blueDifference_))
        registers_.WriteBridge(0x8653, blueGain);
}

}
