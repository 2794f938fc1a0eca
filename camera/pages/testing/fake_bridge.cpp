/*
 * Answers the bridge's calls from two arrays and a flicker mode held in memory. A property call
 * checks its index, then hands the slot to one of the helpers Range, Get or Set, each of which
 * fails with a negative code when the slot is not served. Set calls are logged before they are
 * checked, so a refused one still shows in calls. Of the calls that take a handle, Reset alone
 * compares it with the one Init gave out.
 */
#include "camera/pages/testing/fake_bridge.h"

namespace pages::testing {
namespace {

// A failure is -9 for both property families and leaves range as it was; -1 is kept for an index
// outside the array.
int32_t Range(const FakeProperty *p, PropertyRange &range)
{
    if (!p || !p->served)
        return -9;
    range = p->range;
    return 0;
}

int32_t Get(const FakeProperty *p, int32_t &value, int32_t &mode, int32_t failure)
{
    if (!p || !p->served)
        return failure;
    value = p->value;
    mode = p->mode;
    return 0;
}

// The value is stored without being held to the property's range, so a later read gives exactly
// what was sent. With setFails the property can still be read.
int32_t Set(FakeProperty *p, int32_t value, int32_t mode, int32_t failure)
{
    if (!p || !p->served || p->setFails)
        return failure;
    p->value = value;
    p->mode = mode;
    return 0;
}

} // namespace

FakeBridge::FakeBridge()
{
    // Camera control properties other than exposure are not served by the camera.
    for (FakeProperty &p : cameraControl)
        p.served = false;
    // Must come after the loop, which has just cleared served on this slot as well. It runs from
    // -13 to -1 in steps of 1 and starts at its default of -6, in auto mode.
    cameraControl[4] = FakeProperty{true, {-13, -1, 1, -6, 3}, -6, ModeAuto, false};
    procAmp[6].served = false;
    procAmp[8].served = false;
    procAmp[7] = FakeProperty{true, {2800, 6500, 10, 4600, 3}, 4600, ModeAuto, false};
}

BridgeHandle FakeBridge::Init()
{
    calls << "init";
    if (initFails)
        return nullptr;
    ++liveHandles;
    return &handle_;
}

// A foreign or null handle gives -1 and leaves liveHandles alone, so the count goes back to 0 only
// when every Init is matched by a good Reset.
int32_t FakeBridge::Reset(BridgeHandle handle)
{
    calls << "reset";
    if (handle != &handle_)
        return -1;
    --liveHandles;
    return 0;
}

int32_t FakeBridge::UseCamera2(BridgeHandle, const char *description, const char *, int32_t)
{
    calls << QStringLiteral("bind %1").arg(QString::fromLatin1(description));
    return bindResult;
}

int32_t FakeBridge::GetVideoProcAmpRange(BridgeHandle, uint32_t index, PropertyRange &range)
{
    return index < 9 ? Range(&procAmp[index], range) : -1;
}

int32_t FakeBridge::GetVideoProcAmp(BridgeHandle, uint32_t index, int32_t &value, int32_t &mode)
{
    return index < 9 ? Get(&procAmp[index], value, mode, -10) : -1;
}

int32_t FakeBridge::SetVideoProcAmp(BridgeHandle, uint32_t index, int32_t value, int32_t mode)
{
    calls << QStringLiteral("procamp %1 %2 %3").arg(index).arg(value).arg(mode);
    return index < 9 ? Set(&procAmp[index], value, mode, -11) : -1;
}

int32_t FakeBridge::GetCameraControlRange(BridgeHandle, uint32_t index, PropertyRange &range)
{
    return index < 7 ? Range(&cameraControl[index], range) : -1;
}

int32_t FakeBridge::GetCameraControl(BridgeHandle, uint32_t index, int32_t &value, int32_t &mode)
{
    return index < 7 ? Get(&cameraControl[index], value, mode, -12) : -1;
}

int32_t FakeBridge::SetCameraControl(BridgeHandle, uint32_t index, int32_t value, int32_t mode)
{
    calls << QStringLiteral("camera %1 %2 %3").arg(index).arg(value).arg(mode);
    return index < 7 ? Set(&cameraControl[index], value, mode, -13) : -1;
}

int32_t FakeBridge::GetFlicker(BridgeHandle, int32_t &mode)
{
    if (flickerReadFails)
        return -14;
    mode = flicker;
    return 0;
}

int32_t FakeBridge::SetFlicker(BridgeHandle, int32_t mode)
{
    calls << QStringLiteral("flicker %1").arg(mode);
    flicker = mode;
    return 0;
}

// Matches on the start of the entry: of "init", "bind camera" and "procamp 0 10 1" only the last
// is kept.
QStringList FakeBridge::Sets() const
{
    QStringList sets;
    for (const QString &c : calls)
        if (c.startsWith("procamp") || c.startsWith("camera") || c.startsWith("flicker"))
            sets << c;
    return sets;
}

} // namespace pages::testing
