// The graph's video window: the capture pin's frames painted in a child of
// the owner, and the end of them when the camera is unplugged.

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/com/apartment.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/filters/testing/test_camera.h"
#include "platform/filters/video_window.h"

namespace {

using namespace filters;
using com::Ptr;

// The inner block releases the COM pointers before CoUninitialize. The test calls Pull itself
// rather than waiting for the timer, so it needs no running event loop.
TEST(VideoWindow, ShowsTheCapturePinsFramesInTheOwner)
{
    ASSERT_EQ(com::CoInitialize(nullptr), com::S_OK);
    InstallVideoWindow();
    {
        filters::testing::SimulatedCameras cameras;
        filters::testing::SimulatedCamera &camera = cameras.Add(u"Desk camera", filters::testing::TestCameraAnswer());
        Ptr<IBaseFilter> filter = filters::testing::FirstCameraFilter();
        Ptr<IGraphBuilder> graph;
        ASSERT_EQ(com::CoCreateInstance(CLSID_FilterGraph, nullptr, 0, IGraphBuilder::Iid, graph.PutVoid()), com::S_OK);
        graph->AddFilter(filter.get(), u"Video Capture");
        Ptr<ICaptureGraphBuilder2> builder;
        com::CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, 0, ICaptureGraphBuilder2::Iid, builder.PutVoid());
        builder->SetFiltergraph(graph.get());
        // This success code says that the filter has no preview pin and that the preview was
        // rendered from its capture pin instead.
        ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, filter.get(), nullptr, nullptr),
                  VFW_S_NOPREVIEWPIN);

        QWidget owner;
        owner.resize(320, 240);
        Ptr<IVideoWindow> window = graph.Query<IVideoWindow>();
        ASSERT_EQ(window->put_Owner(&owner), com::S_OK);
        EXPECT_EQ(window->SetWindowPosition(10, 10, 200, 150), com::S_OK);
        EXPECT_EQ(window->put_Visible(1), com::S_OK);
        // A child is visible only when its parent is, so put_Visible alone would not show the
        // video.
        owner.show();
        auto *video = owner.findChild<VideoWidget *>(QStringLiteral("video"));
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->geometry(), QRect(10, 10, 200, 150));

        EXPECT_FALSE(video->Pull()) << "not running";
        graph.Query<IMediaControl>()->Run();
        ASSERT_TRUE(video->Pull());
        // The frame keeps the camera's size; only painting scales it to the 200 x 150 of the
        // window.
        EXPECT_EQ(video->LastFrame().size(), QSize(160, 120));
        EXPECT_EQ(video->LastFrame().pixel(0, 0), 0xFFFFFFFFu) << "the test picture's first bar";
        const QImage shown = owner.grab().toImage();
        // The video starts at (10, 10), so (20, 20) lies inside it and (5, 5) on the bare owner.
        EXPECT_NE(shown.pixel(20, 20), shown.pixel(5, 5)) << "the video is painted inside the owner";

        camera.unplugged = true;
        EXPECT_FALSE(video->Pull());
        long code = 0;
        intptr_t p1 = 0, p2 = 0;
        // The timeout is 0, so the event must already be queued when the failed Pull returns.
        EXPECT_EQ(graph.Query<IMediaEventEx>()->GetEvent(&code, &p1, &p2, 0), com::S_OK);
        EXPECT_EQ(code, EC_DEVICE_LOST);
        // Taking the owner away has to destroy the child widget as well, not merely hide it.
        window->put_Owner(nullptr);
        EXPECT_EQ(owner.findChild<VideoWidget *>(), nullptr);
    }
    // The factory outlives the graph, so it is cleared to keep this window out of later tests.
    SetVideoSurfaceFactory({});
    com::CoUninitialize();
}

} // namespace
