// The bridge against the camera's own driver: the requests' bytes against
// the driver's records, sets and reads through the emulated stack into the
// driver's settings, the ids its table leaves out, two cameras; and the
// simulated filter answered by the driver's own table and handler.

#include <gtest/gtest.h>

#include <cstring>

#include "camera/contracts/camera_driver.h"
#include "camera/contracts/rvcamif.h"
#include "camera/driver/minidriver/testing/installed_camera_machine.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/machine.h"
#include "platform/registry/value.h"
#include "platform/streaming/ks.h"
#include "platform/streaming/ks_filter.h"

namespace {

namespace code = rvcamif_codes;
using rvcamvd::CustomCameraProperty;

// Every test starts with a machine that has one camera installed and with one bridge handle from
// DS2WDM_Init. installed_ is declared before handle_ and outlives the destructor's body, so the
// reset there still has a running machine to close its device on.
class BridgeOnTheDriver : public ::testing::Test {
protected:
    BridgeOnTheDriver()
    {
        // Why() gives the reason an installation failed, so an empty text means the camera is in
        // place before the bridge starts.
        EXPECT_EQ(installed_.Why(), "");
        handle_ = DS2WDM_Init();
    }
    ~BridgeOnTheDriver() override
    {
        // A reset has to succeed even if the test never bound a camera, and afterwards the
        // machine's I/O manager must hold no open handle, which catches a binding that was not
        // released.
        EXPECT_EQ(DS2WDM_Reset(handle_), code::Ok);
        EXPECT_EQ(machine().Io().OpenHandles(), 0u);
    }

    kernel::Machine &machine() { return installed_.machine(); }

    // Reads the registry directly, past the bridge, to show what the driver stored. An absent
    // value and one that does not read as a DWORD both give nullopt, which equals no number in the
    // checks.
    std::optional<uint32_t> Setting(const char *name)
    {
        const auto v = machine().Registry().value(rvcamvd::SettingsKey, name);
        return v ? v->AsDword() : std::nullopt;
    }

    rvcam::testing::InstalledCameraMachine installed_;
    DS2WDM_HANDLE handle_ = nullptr;
};

TEST_F(BridgeOnTheDriver, SetsAndReadsReachTheDriversSettings)
{
    ASSERT_EQ(DS2WDM_UseCamera(handle_, "WebCam", rvcamvd::HardwareId, 0), code::Ok);
    EXPECT_EQ(DS2WDM_SetVideoProcAmp(handle_, 0, 200, 2), code::Ok);
    // -1 is none of the values expected below, so a get that reports Ok without writing its
    // outputs still fails the test.
    LONG value = -1, flags = -1;
    EXPECT_EQ(DS2WDM_GetVideoProcAmp(handle_, 0, &value, &flags), code::Ok);
    EXPECT_EQ(value, 200);
    EXPECT_EQ(flags, 2);
    // Index 0 runs from 0 to 255 in the ranges test, so 256 is the first value above the maximum.
    EXPECT_EQ(DS2WDM_SetVideoProcAmp(handle_, 0, 256, 2), code::ProcAmpSetFailed) << "the driver's range";
    EXPECT_EQ(DS2WDM_Set_FLICKER(handle_, 0), code::Ok);
    EXPECT_EQ(DS2WDM_Get_FLICKER(handle_, &value), code::Ok);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Setting("Flicker60"), 0u);
    EXPECT_EQ(DS2WDM_Set_Registry(handle_, "TimerTrigger", 1), code::Ok);
    EXPECT_EQ(Setting("TimerTrigger"), 1u);
    EXPECT_EQ(DS2WDM_SetCameraControl(handle_, 4, 1, 2), code::Ok);
    EXPECT_EQ(DS2WDM_GetCameraControl(handle_, 4, &value, &flags), code::Ok);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(flags, 2);
    // The ids the driver's table leaves out, and the registry item's get.
    for (const auto get : {DS2WDM_Get_DRVSTATUS, DS2WDM_Get_SNAPSHOTBTN, DS2WDM_Get_DEBUG, DS2WDM_Get_VIDEOSOURCE,
                           DS2WDM_Get_LIGHTSOURCE})
        EXPECT_EQ(get(handle_, &value), code::CustomGetFailed);
    // Flicker60 does exist, as the check above read 0 from it; the registry item can be set
    // through the bridge but not read back.
    EXPECT_EQ(DS2WDM_Get_Registry(handle_, "Flicker60", &value), code::CustomGetFailed);
}

TEST_F(BridgeOnTheDriver, RangesComeFromTheDriversPublishedValues)
{
    ASSERT_EQ(DS2WDM_UseCamera(handle_, "WebCam", rvcamvd::HardwareId, 0), code::Ok);
    const struct {
        bool cameraControl;
        ULONG index;
        std::vector<LONG> minimumMaximumStepDefault;
    } cases[] = {
        {false, 0, {0, 255, 1, 128}}, {false, 1, {0, 3000, 1, 0}}, {false, 2, {0, 719, 1, 0}},
        {false, 3, {0, 63, 1, 32}},   {false, 7, {0, 20, 1, 10}},  {false, 4, {0, 5, 1, 0}},
        {false, 5, {0, 9, 1, 0}},     {true, 4, {0, 1, 1, 0}},
    };
    for (const auto &c : cases) {
        // The range call takes five entries; the first four are compared, in the order minimum,
        // maximum, step, default, and the fifth is left unchecked.
        LONG range[5] = {-1, -1, -1, -1, -1};
        const LONG result = c.cameraControl ? DS2WDM_GetCameraControlRange(handle_, c.index, range)
                                            : DS2WDM_GetVideoProcAmpRange(handle_, c.index, range);
        EXPECT_EQ(result, code::Ok) << c.index;
        EXPECT_EQ(std::vector<LONG>(range, range + 4), c.minimumMaximumStepDefault) << c.index;
    }
}

TEST_F(BridgeOnTheDriver, WithTwoCamerasUseCameraBindsTheFirstAndUseCamera2EachByName)
{
    // Its setup names the second one apart.
    const std::string second = std::string(rvcamvd::DeviceName) + " #2";
    ASSERT_NE(installed_.Install(second), nullptr) << installed_.Why();
    ASSERT_EQ(DS2WDM_UseCamera(handle_, "WebCam", rvcamvd::HardwareId, 0), code::Ok);
    // 40 differs from the default of 32 that index 3 has in the ranges test, so the value read
    // back tells which of the two cameras answered.
    EXPECT_EQ(DS2WDM_SetVideoProcAmp(handle_, 3, 40, 2), code::Ok);
    DS2WDM_HANDLE other = DS2WDM_Init();
    ASSERT_EQ(DS2WDM_UseCamera2(other, second.c_str(), rvcamvd::HardwareId, 0), code::Ok);
    LONG value = -1, flags = -1;
    EXPECT_EQ(DS2WDM_GetVideoProcAmp(other, 3, &value, &flags), code::Ok);
    EXPECT_EQ(value, 32) << "the second camera keeps its own saturation";
    // The same handle is bound again without a reset in between, so this also covers moving a
    // handle from one camera to another.
    EXPECT_EQ(DS2WDM_UseCamera2(other, rvcamvd::DeviceName, rvcamvd::HardwareId, 0), code::Ok);
    EXPECT_EQ(DS2WDM_GetVideoProcAmp(other, 3, &value, &flags), code::Ok);
    EXPECT_EQ(value, 40) << "the first, by its name";
    // The fixture resets handle_ alone; this second handle has to go here, before the destructor
    // counts the open handles.
    EXPECT_EQ(DS2WDM_Reset(other), code::Ok);
}

TEST_F(BridgeOnTheDriver, TheSimulatedFilterAnsweredByTheDriverSeesTheBridgesBytes)
{
    filters::testing::SimulatedCameras cameras;
    filters::testing::SimulatedCamera &camera = cameras.Add(
        u"Orvanta WebCam Halo", filters::testing::MinidriverAnswer(streaming::Adapter::All().back()));
    ASSERT_EQ(DS2WDM_UseCamera2(handle_, rvcamvd::DeviceName, rvcamvd::HardwareId, 0), code::Ok);
    EXPECT_EQ(DS2WDM_Set_FLICKER(handle_, 1), code::Ok);
    EXPECT_EQ(Setting("Flicker60"), 1u) << "the driver's own handler and registry code";
    CustomCameraProperty sent;
    // The size is asserted first, because the copy below reads sizeof sent bytes from the recorded
    // request.
    ASSERT_EQ(camera.Sent().back().data.size(), sizeof sent);
    std::memcpy(&sent, camera.Sent().back().data.data(), sizeof sent);
    EXPECT_EQ(sent.Property.Set, rvcamvd::CustomCameraSet);
    EXPECT_EQ(sent.Property.Id, ULONG{rvcamvd::CustomFlicker});
    EXPECT_EQ(sent.Value, 1);
    // The handle is still bound at this point, yet the machine counts none open: the request went
    // to the simulated filter.
    EXPECT_EQ(machine().Io().OpenHandles(), 0u) << "past the I/O manager";
}

} // namespace
