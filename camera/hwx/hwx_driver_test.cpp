// RvcamHw over the real stack: the bridge loaded by name, the camera's
// minidriver on the simulated camera, its still handshake and file, while
// a capture host streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <thread>
#include <utility>

#include "camera/contracts/camera_driver.h"
#include "camera/driver/minidriver/testing/installed_camera_machine.h"
#include "camera/hwx/host_event.h"
#include "camera/hwx/hwx_param.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/system_files.h"
#include "platform/registry/store.h"
#include "platform/registry/value.h"
#include "platform/streaming/capture_host.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/modules.h"
#include "platform/win32/timing.h"

namespace {

using namespace hwx;
using namespace std::chrono_literals;

// Runs the plug-in on the installed camera's driver. A test opens and closes its own instances,
// and the destructor checks that no global memory and no loaded module is left.
class PluginOnTheDriver : public ::testing::Test {
protected:
    PluginOnTheDriver()
    {
        EXPECT_EQ(installed_.Why(), "");
        // The plug-in loads the bridge by its bare name, so the loader has to know the folder.
        win32::Modules::AddSearchFolder(RVCAMIF_FOLDER);
        adapter_ = host_.Bind(rvcamvd::HardwareId);
    }
    ~PluginOnTheDriver() override
    {
        // This must come first: destroying a std::thread that is still joinable ends the whole
        // process.
        StopStreaming();
        EXPECT_EQ(win32::GlobalLedger::LiveCount(), 0u) << "global memory left behind";
        EXPECT_TRUE(win32::Modules::Loaded().empty());
    }

    kernel::Machine &machine() { return installed_.machine(); }
    std::optional<uint32_t> Setting(const char *name)
    {
        const auto v = machine().Registry().value(rvcamvd::SettingsKey, name);
        return v ? v->AsDword() : std::nullopt;
    }
    void SetSetting(const char *name, uint32_t value)
    {
        machine().Registry().SetValue(rvcamvd::SettingsKey, name, registry::Value::Dword(value));
    }

    // The capture pin runs at 352 x 288 RGB24 (its first RGB24 range) and a
    // reader keeps a frame request pending, as a capture client does.
    void StartStreaming()
    {
        ASSERT_NE(adapter_, nullptr);
        const auto ranges = streaming::Rgb24Ranges(*adapter_, 0);
        ASSERT_FALSE(ranges.empty());
        std::vector<uint8_t> format;
        NTSTATUS status;
        pin_ = host_.OpenRunning(adapter_, 0, ranges.front(), format, status);
        ASSERT_NE(pin_, nullptr) << std::hex << status;
        reader_ = std::thread([this] {
            while (!stopReading_) {
                // One RGB24 frame: 352 * 288 * 3 = 304128 bytes, the same size as the largest
                // still.
                auto read = pin_->StartRead(352 * 288 * 3);
                // A refused read is tried again at the clock's next step.
                if (read == nullptr || !NT_SUCCESS(read->Wait()))
                    kernel::testing::WaitOnClock(machine(),
                                                 [again = false]() mutable { return std::exchange(again, true); });
                else
                    ++frames_;
            }
        });
    }
    void StopStreaming()
    {
        // No reader means that streaming never began, so the destructor can call this for every
        // test.
        if (!reader_.joinable())
            return;
        stopReading_ = true;
        // The reader calls into pin_ until it ends, so the pin is stopped and released only after
        // the join.
        reader_.join();
        pin_->SetState(KSSTATE_STOP);
        pin_.reset();
    }

    static HwxInstance *OpenPlugin()
    {
        HwxParam block{};
        EXPECT_EQ(rvHwExtdFeaturesEntryPoint(nullptr, KVH_HWX_OPEN, &block), HwxSuccess);
        return block.open.Instance;
    }
    static void ClosePlugin(HwxInstance *instance)
    {
        HwxParam block{};
        EXPECT_EQ(rvHwExtdFeaturesEntryPoint(instance, KVH_HWX_CLOSE, &block), HwxSuccess);
    }

    // What setup leaves for the camera: the bridge binds the present
    // imaging device whose description holds the camera's name.
    rvcam::testing::InstalledCameraMachine installed_;
    // Declared after the machine, so it is destroyed before it.
    streaming::CaptureHost host_;
    streaming::Adapter *adapter_ = nullptr;
    std::unique_ptr<streaming::Pin> pin_;
    std::thread reader_;
    // Atomic because the test's thread sets it while the reader polls it.
    std::atomic<bool> stopReading_{false};
    std::atomic<int> frames_{0};
};

TEST_F(PluginOnTheDriver, AStillWhileStreamingIsTheDriversFrame)
{
    StartStreaming();
    ASSERT_EQ(Setting("DriverStatus"), 5u);
    HwxInstance *instance = OpenPlugin();
    // Format 3 needs 352 * 288 * 3 = 304128 bytes and format 0 needs 160 * 120 * 3 = 57600. The
    // 0xAB fill shows later whether anything was written.
    std::vector<uint8_t> full(304128, 0xAB), small(57600, 0xAB);
    HwxParam block{};
    block.capture = {3, static_cast<uint32_t>(full.size()), full.data()};
    EXPECT_EQ(rvHwExtdFeaturesEntryPoint(instance, KVH_HWX_STI_CAPTURE_IMAGE, &block), HwxSuccess);
    block.capture = {0, static_cast<uint32_t>(small.size()), small.data()};
    EXPECT_EQ(rvHwExtdFeaturesEntryPoint(instance, KVH_HWX_STI_CAPTURE_IMAGE, &block), HwxSuccess);
    // Closed before the assertions below, since a failed ASSERT leaves the test and would keep the
    // instance's memory allocated.
    ClosePlugin(instance);

    // The full-size still is the driver's file behind its header.
    const auto still = machine().Files().HostPath(rvcamvd::KernelStillFile.data());
    ASSERT_TRUE(still);
    std::ifstream file(*still, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), rvcamvd::StillFileBytes);
    // The count equals the size only when no byte was changed, so this fails just for an untouched
    // buffer.
    EXPECT_NE(std::count(full.begin(), full.end(), 0xAB), static_cast<long>(full.size()));
    // A fill with a single colour has at most three different byte values, one for each channel.
    // More than 16 needs pixels that differ.
    EXPECT_GT(std::set<uint8_t>(small.begin(), small.end()).size(), 16u) << "a picture, not a fill";
    EXPECT_EQ(Setting("SnapShot"), 0u) << "the plug-in gave the result back";
    EXPECT_EQ(Setting("SnapShoot"), 0u);
}

TEST_F(PluginOnTheDriver, WithoutStreamingTheStillIsRefused)
{
    HwxInstance *instance = OpenPlugin();
    std::vector<uint8_t> small(57600, 0xAB);
    HwxParam block{};
    block.capture = {0, static_cast<uint32_t>(small.size()), small.data()};
    EXPECT_EQ(rvHwExtdFeaturesEntryPoint(instance, KVH_HWX_STI_CAPTURE_IMAGE, &block), HwxFailed);
    // A refusal must leave every byte at its fill.
    EXPECT_EQ(small, std::vector<uint8_t>(57600, 0xAB));
    ClosePlugin(instance);
}

TEST_F(PluginOnTheDriver, TheButtonTriggerIsResetThroughTheDriver)
{
    StartStreaming();
    HwxInstance *instance = OpenPlugin();
    HostEvent capture;
    HwxParam block{};
    block.subscription.Event = capture.Handle();
    block.subscription.Kind = KVH_HWX_EVENT_SNAPBTN_CAPTURE_PIC;
    ASSERT_EQ(rvHwExtdFeaturesEntryPoint(instance, KVH_HWX_EVENT_SUBSCRIBE, &block), HwxSuccess);
    // Written into the registry directly, not through the bridge, so the later change back to 0
    // can only come from the plug-in's side.
    SetSetting("TimerTrigger", 1);
    EXPECT_TRUE(capture.WaitForSets(1, 10s));
    // Read right after the event with no further wait, so it relies on the trigger being reset
    // before the event is set.
    EXPECT_EQ(Setting("TimerTrigger"), 0u) << "written back by the driver's registry property";
    // The event lives on this function's stack, and closing ends the thread that could still set
    // it.
    ClosePlugin(instance);
}

} // namespace
