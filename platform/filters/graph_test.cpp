// Capture graphs over the simulated camera: both builders, the preview
// rendered through the capture pin, Run and Stop, frames, and the event
// of an unplugged camera.

#include <gtest/gtest.h>

#include "platform/com/apartment.h"
#include "platform/filters/faults.h"
#include "platform/filters/graph.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/filters/testing/test_camera.h"

namespace {

using namespace filters;
using com::Ptr;

// Each test gets its own simulated camera, the filter made for it and a graph that already holds
// that filter. No builder is made here, so each test picks the builder version it needs.
class GraphTest : public ::testing::Test {
protected:
    GraphTest()
    {
        // COM has to be up before CoCreateInstance below; the destructor's CoUninitialize balances
        // this call. The checks are EXPECT because a fatal ASSERT returns from its function, which
        // a constructor does not allow.
        EXPECT_EQ(com::CoInitialize(nullptr), com::S_OK);
        camera_ = &cameras_->Add(u"Desk camera", filters::testing::TestCameraAnswer());
        filter_ = filters::testing::FirstCameraFilter();
        EXPECT_EQ(com::CoCreateInstance(CLSID_FilterGraph, nullptr, 0, IGraphBuilder::Iid, graph_.PutVoid()),
                  com::S_OK);
        graph_->AddFilter(filter_.get(), u"Video Capture");
    }
    ~GraphTest() override
    {
        // Everything that rests on COM or the camera goes before CoUninitialize. Left to the
        // members' own destructors, these releases would run after this body and so after COM was
        // shut down. The graph goes first, since the filter was added to it, and the cameras last.
        graph_.Reset();
        filter_.Reset();
        cameras_.reset();
        com::CoUninitialize();
    }

    // Fetches one event without waiting and drops its parameters. The answer 0 means that none was
    // queued; it cannot be mistaken for an event, as the EC_ codes of graph.h are all nonzero.
    long NextEvent()
    {
        long code = 0;
        intptr_t p1 = 0, p2 = 0;
        return graph_.Query<IMediaEventEx>()->GetEvent(&code, &p1, &p2, 0) == com::S_OK ? code : 0;
    }

    // This initializer runs before the constructor body, so the camera set exists before
    // CoInitialize is called.
    std::unique_ptr<filters::testing::SimulatedCameras> cameras_ =
        std::make_unique<filters::testing::SimulatedCameras>();
    // Not owned: it points at what cameras_->Add returned and is for use only while cameras_
    // lives.
    filters::testing::SimulatedCamera *camera_;
    Ptr<IBaseFilter> filter_;
    Ptr<IGraphBuilder> graph_;
};

TEST_F(GraphTest, ThePreviewRendersThroughTheCapturePinAndRunsAndStops)
{
    Ptr<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(
        com::CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, 0, ICaptureGraphBuilder2::Iid, builder.PutVoid()),
        com::S_OK);
    EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, filter_.get(), nullptr, nullptr),
              com::E_UNEXPECTED)
        << "no graph yet";
    ASSERT_EQ(builder->SetFiltergraph(graph_.get()), com::S_OK);
    const GUID audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_PREVIEW, &audio, filter_.get(), nullptr, nullptr),
              com::VFW_E_NOT_FOUND);
    // A success code, as its top bit is clear (0x0004027E), so a caller that tests only with
    // FAILED takes the preview as rendered. The test compares the exact value to tell it from
    // S_OK.
    EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, filter_.get(), nullptr, nullptr),
              VFW_S_NOPREVIEWPIN);

    // Control and frames are two interfaces queried from the one graph, so Run through the first
    // changes what NextFrame answers through the second.
    Ptr<IMediaControl> control = graph_.Query<IMediaControl>();
    Ptr<IGraphFrames> frames = graph_.Query<IGraphFrames>();
    VideoFrame frame;
    // The stream is already rendered here, so S_FALSE comes from the graph being stopped, not from
    // a lack of something to show.
    EXPECT_EQ(frames->NextFrame(&frame), com::S_FALSE) << "stopped";
    ASSERT_EQ(control->Run(), com::S_OK);
    long state = -1;
    EXPECT_EQ(control->GetState(0, &state), com::S_OK);
    EXPECT_EQ(state, State_Running);
    EXPECT_TRUE(camera_->streaming);
    ASSERT_EQ(frames->NextFrame(&frame), com::S_OK);
    EXPECT_EQ(frame.width, 160);
    // One uint32_t for each pixel: 160 times 120 makes 19200 entries.
    EXPECT_EQ(frame.pixels.size(), 160u * 120u);
    EXPECT_EQ(control->Stop(), com::S_OK);
    EXPECT_FALSE(camera_->streaming);
    // A stop the caller asked for queues nothing; only a lost device does that in these tests.
    EXPECT_EQ(NextEvent(), 0) << "no event";
}

TEST_F(GraphTest, AnUnpluggedCameraRaisesDeviceLostOnce)
{
    Ptr<ICaptureGraphBuilder2> builder;
    com::CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, 0, ICaptureGraphBuilder2::Iid, builder.PutVoid());
    builder->SetFiltergraph(graph_.get());
    // Asked for by its own category, the capture pin answers plain S_OK, where the preview
    // category answers VFW_S_NOPREVIEWPIN.
    ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, filter_.get(), nullptr, nullptr),
              com::S_OK);
    graph_.Query<IMediaControl>()->Run();
    Ptr<IGraphFrames> frames = graph_.Query<IGraphFrames>();
    VideoFrame frame;
    // One good frame first proves that the stream ran, so the failure below comes from the
    // unplugging.
    ASSERT_EQ(frames->NextFrame(&frame), com::S_OK);
    camera_->unplugged = true;
    EXPECT_TRUE(com::FAILED(frames->NextFrame(&frame)));
    EXPECT_EQ(NextEvent(), EC_DEVICE_LOST);
    EXPECT_FALSE(camera_->streaming) << "the stream ended";
    // The failed read ended the stream, so this call finds none to read and answers S_FALSE
    // instead of failing again. That is what keeps a second event out of the queue.
    EXPECT_EQ(frames->NextFrame(&frame), com::S_FALSE);
    EXPECT_EQ(NextEvent(), 0) << "once";
}

TEST_F(GraphTest, TheSecondBuilderIsMadeUnderItsClass)
{
    // Spelled out instead of using CLSID_CaptureGraphBuilder2, so a changed constant would show up
    // here. It differs from the version 1 class only in the end of the first field, E1 against E0.
    const GUID version2 = {0xBF87B6E1, 0x8C27, 0x11D0, {0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5}};
    Ptr<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(com::CoCreateInstance(version2, nullptr, 0, ICaptureGraphBuilder2::Iid, builder.PutVoid()), com::S_OK);
    ASSERT_EQ(builder->SetFiltergraph(graph_.get()), com::S_OK);
    EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, filter_.get(), nullptr, nullptr),
              VFW_S_NOPREVIEWPIN);
}

TEST_F(GraphTest, CallersFallBackToTheFirstBuilder)
{
    // The first switch makes creation of the version 2 builder fail, which the next check confirms
    // before version 1 is tried.
    const FaultScope NoV2(true, false, false);
    Ptr<ICaptureGraphBuilder2> v2;
    EXPECT_TRUE(com::FAILED(
        com::CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, 0, ICaptureGraphBuilder2::Iid, v2.PutVoid())));
    Ptr<ICaptureGraphBuilder> v1;
    ASSERT_EQ(com::CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, 0, ICaptureGraphBuilder::Iid, v1.PutVoid()),
              com::S_OK);
    ASSERT_EQ(v1->SetFiltergraph(graph_.get()), com::S_OK);
    // Version 1 takes no media type, yet gives the same answer for the preview as version 2.
    EXPECT_EQ(v1->RenderStream(&PIN_CATEGORY_PREVIEW, filter_.get(), nullptr, nullptr), VFW_S_NOPREVIEWPIN);
    Ptr<IGraphBuilder> back;
    EXPECT_EQ(v1->GetFiltergraph(back.Put()), com::S_OK);
    EXPECT_EQ(back.get(), graph_.get());

    // With both builders failing a caller has nothing left to fall back to, and creation must
    // report that.
    faults().graphBuilderV1 = true;
    EXPECT_TRUE(com::FAILED(
        com::CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, 0, ICaptureGraphBuilder::Iid, v1.PutVoid())));
}

TEST_F(GraphTest, WithoutAWindowSystemTheVideoWindowHasNoOwner)
{
    Ptr<IVideoWindow> window = graph_.Query<IVideoWindow>();
    // The refusal needs a non-null owner, and OAHWND is a plain void pointer, so the address of a
    // local does. This test registers no VideoSurfaceFactory that could make a surface for it.
    int owner = 0;
    EXPECT_EQ(window->put_Owner(&owner), com::E_FAIL);
    EXPECT_TRUE(com::FAILED(window->put_Visible(1)));
    // Giving up the owner needs no surface, so null succeeds even here.
    EXPECT_EQ(window->put_Owner(nullptr), com::S_OK);
}

} // namespace
