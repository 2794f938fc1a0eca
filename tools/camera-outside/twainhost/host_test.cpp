#include "twain_host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "win32/global_memory.h"

namespace camera_outside {
namespace {

struct Acquired {
    int made;
    int total;
    int width;
    int height;
};

// The host's UI-less capture through the staged module, as a data source
// does it without the window.
Acquired acquire(std::map<std::string, std::string> profile)
{
    HostOptions options;
    options.top = std::filesystem::temp_directory_path() / ("rvcam-host-test-" + std::to_string(getpid()));
    options.module = std::filesystem::path(RVCAMCT_FILE);
    options.profile = std::move(profile);
    TwainHost host(options);
    EXPECT_TRUE(host.load());
    int started = -1;
    void *control = host.calls().Create(0, 0, &started, 0);
    if (!control)
        return {0, 0, 0, 0};
    EXPECT_EQ(started, 1);
    EXPECT_EQ(host.calls().UIlessCapture(control), 1);
    Acquired got{1, host.calls().GetTotalSelectedImg(control), 0, 0};
    EXPECT_EQ(host.calls().GetImgDim(control, 0, &got.width, &got.height), 1);
    // Out of range or null: refused.
    int w = 0;
    EXPECT_EQ(host.calls().GetImgDim(control, 1, &w, &w), 0);
    EXPECT_EQ(host.calls().GetImgDim(control, 0, nullptr, &w), 0);
    EXPECT_EQ(host.calls().GetDIB(control, -1), nullptr);
    EXPECT_EQ(host.calls().GetDIB(nullptr, 0), nullptr);
    HGLOBAL dib = host.calls().GetDIB(control, 0);
    EXPECT_NE(dib, nullptr);
    win32::GlobalFree(dib);
    EXPECT_EQ(host.calls().Destroy(control), 1);
    EXPECT_EQ(host.calls().Destroy(nullptr), 0);
    return got;
}

TEST(TwainHost, AUiLessCaptureHandsTheHostAGrabResizedTo640By480)
{
    const Acquired got = acquire({});
    EXPECT_EQ(got.made, 1);
    EXPECT_EQ(got.total, 1);
    EXPECT_EQ(got.width, 640);
    EXPECT_EQ(got.height, 480);
}

TEST(TwainHost, AUiLessCaptureThroughTheDriversStillStaysAt352By288)
{
    const Acquired got = acquire({{"RAW_DATA/MODE", "1"}, {"RAW_DATA/FILE_NAME", "C:\\WINDOWS\\SnapRaw.dat"}});
    EXPECT_EQ(got.made, 1);
    EXPECT_EQ(got.width, 352);
    EXPECT_EQ(got.height, 288);
}

} // namespace
} // namespace camera_outside
