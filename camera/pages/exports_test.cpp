#include "bridge.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace pages {
namespace {

TEST(RvcamDpExports, OpenIsAPlainCNameThatRefusesMissingTexts)
{
    void *library = ::dlopen(RVCAMDP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << ::dlerror();
    using OpenFn = int(const char *, const char *, const char *);
    auto *open = reinterpret_cast<OpenFn *>(::dlsym(library, "KNDSEXPG_Open"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open(nullptr, "VID_F1C7&PID_401A", "rvcam.loc"), 0);
    EXPECT_EQ(open("Orvanta WebCam Halo", nullptr, "rvcam.loc"), 0);
    EXPECT_EQ(open("Orvanta WebCam Halo", "VID_F1C7&PID_401A", nullptr), 0);
    // Nothing else leaves the library.
    EXPECT_FALSE(::dlsym(library, "_ZN5pages12OpenSettingsERNS_6BridgeERKNS_15SettingsRequestE"));
}

TEST(BridgeLoader, LoadsTheBridgesExportsByName)
{
    std::unique_ptr<Bridge> bridge = LoadBridge(FAKE_BRIDGE_LIBRARY);
    ASSERT_TRUE(bridge);
    BridgeHandle h = bridge->Init();
    ASSERT_TRUE(h);
    EXPECT_EQ(bridge->UseCamera2(h, "Orvanta WebCam Halo", "VID_F1C7&PID_401A", 0), 0);
    PropertyRange range;
    ASSERT_EQ(bridge->GetCameraControlRange(h, 4, range), 0);
    EXPECT_EQ(range.minimum, -13);
    EXPECT_EQ(range.defaultValue, -6);
    EXPECT_EQ(range.capabilities, 3);
    int32_t value = 0, mode = 0;
    EXPECT_EQ(bridge->SetVideoProcAmp(h, 0, 77, ModeManual), 0);
    ASSERT_EQ(bridge->GetVideoProcAmp(h, 0, value, mode), 0);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(bridge->GetVideoProcAmpRange(h, 9, range), -1);
    EXPECT_EQ(bridge->Reset(h), 0);
}

TEST(BridgeLoader, RefusesAMissingLibraryOrOneWithoutTheExports)
{
    EXPECT_FALSE(LoadBridge("libNoSuchBridge.so"));
    EXPECT_FALSE(LoadBridge(RVCAMDP_LIBRARY));
}

} // namespace
} // namespace pages
