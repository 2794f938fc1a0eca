// The capture filter's stream over the camera's own driver: the filter the
// system device enumerator binds runs the driver's capture pin, its frames
// reach the graph, and an unplugged camera ends them with one event.

#include <gtest/gtest.h>

#include "camera/wizard/testing/live_camera.h"
#include "platform/com/apartment.h"
#include "platform/filters/graph.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/kernel/io_manager.h"

namespace wizard {
namespace {

using com::Ptr;
using namespace filters;

// Holds a filter graph over the live camera of the base fixture. Tests render the camera's filter
// into it, run it, and pull frames and events while RunUntil moves the machine's clock on.
class ProxyStreamTest : public testing::LiveCameraTest {
protected:
    ProxyStreamTest()
    {
        // COM must be up before the graph can be created, and the destructor balances this call
        // after releasing the graph.
        EXPECT_EQ(com::CoInitialize(nullptr), com::S_OK);
        EXPECT_EQ(com::CoCreateInstance(CLSID_FilterGraph, nullptr, 0, IGraphBuilder::Iid, graph_.PutVoid()),
                  com::S_OK);
    }
    ~ProxyStreamTest() override
    {
        // Every filter goes before the camera's device does.
        graph_.Reset();
        com::CoUninitialize();
    }

    // The camera's filter rendered into the graph.
    Ptr<IBaseFilter> Render()
    {
        Ptr<IBaseFilter> filter = filters::testing::FirstCameraFilter();
        EXPECT_TRUE(filter) << "the driver's capture filter in the video input category";
        if (!filter)
            return filter;
        graph_->AddFilter(filter.get(), nullptr);
        Ptr<ICaptureGraphBuilder2> builder;
        com::CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, 0, ICaptureGraphBuilder2::Iid, builder.PutVoid());
        builder->SetFiltergraph(graph_.get());
        // This is a success code: the filter has no preview pin of its own, so the builder serves
        // the preview from the capture pin.
        EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, filter.get(), nullptr, nullptr),
                  VFW_S_NOPREVIEWPIN);
        return filter;
    }

    // The graph's next answer other than S_FALSE, as the video window pulls.
    HRESULT NextFrame(VideoFrame &frame)
    {
        Ptr<IGraphFrames> frames = graph_.Query<IGraphFrames>();
        HRESULT hr = com::S_FALSE;
        // The lambda leaves each answer in hr, so if the watchdog ends the wait the caller gets
        // S_FALSE and its check for S_OK fails.
        RunUntil([&] { return (hr = frames->NextFrame(&frame)) != com::S_FALSE; });
        return hr;
    }

    // Pulls until the graph's answer fails, as the video window goes on
    // pulling; the newest frame comes until the stream hears of the loss.
    HRESULT Failure()
    {
        Ptr<IGraphFrames> frames = graph_.Query<IGraphFrames>();
        VideoFrame frame;
        HRESULT hr = com::S_OK;
        // A timeout leaves the last answer that did not fail in hr, so callers must still test the
        // result with FAILED.
        RunUntil([&] { return com::FAILED(hr = frames->NextFrame(&frame)); });
        return hr;
    }

    // Takes one event off the graph's queue without waiting; 0 stands for an empty queue.
    long NextEvent()
    {
        long code = 0;
        intptr_t p1 = 0, p2 = 0;
        return graph_.Query<IMediaEventEx>()->GetEvent(&code, &p1, &p2, 0) == com::S_OK ? code : 0;
    }

    // Holds a reference to each filter added to it, so a filter lives on after a test drops its
    // own pointer.
    Ptr<IGraphBuilder> graph_;
};

// Follows one stream from its first frame to the unplug, then checks that the loss is told exactly
// once.
TEST_F(ProxyStreamTest, FramesOfTheCamerasSizeArriveAndAnUnplugRaisesDeviceLostOnce)
{
    ASSERT_NE(adapter_, nullptr);
    Ptr<IBaseFilter> filter = Render();
    ASSERT_TRUE(filter);
    int notified = 0;
    // Set before Run, so that no announcement is missed by the count.
    graph_.Query<IMediaEventEx>()->SetNotify([&notified] { ++notified; });
    ASSERT_EQ(graph_.Query<IMediaControl>()->Run(), com::S_OK);

    VideoFrame frame;
    ASSERT_EQ(NextFrame(frame), com::S_OK);
    EXPECT_EQ(frame.width, 352) << "the pin's first RGB24 format";
    EXPECT_EQ(frame.height, 288);
    ASSERT_EQ(frame.pixels.size(), 352u * 288u);
    // Each pixel is one 32-bit word whose top byte must be 0xFF, though the source format is RGB24
    // and carries no alpha.
    EXPECT_TRUE(std::all_of(frame.pixels.begin(), frame.pixels.end(), [](uint32_t p) { return p >> 24 == 0xFF; }));
    EXPECT_TRUE(std::any_of(frame.pixels.begin(), frame.pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }))
        << "a picture, not a black frame";

    Unplug();
    EXPECT_TRUE(com::FAILED(Failure()));
    EXPECT_EQ(NextEvent(), filters::EC_DEVICE_LOST);
    EXPECT_EQ(notified, 1) << "the event was announced";
    Ptr<IGraphFrames> frames = graph_.Query<IGraphFrames>();
    // Asked directly, because the NextFrame helper takes S_FALSE as "not yet" and would wait until
    // the watchdog.
    EXPECT_EQ(frames->NextFrame(&frame), com::S_FALSE) << "the stream ended";
    EXPECT_EQ(NextEvent(), 0) << "once";
    EXPECT_EQ(notified, 1);
}

// Shows that the filter owns the driver's pin: a second open fails while the filter lives and
// succeeds once it is gone.
TEST_F(ProxyStreamTest, ReleasingTheRunningFilterStopsAndClosesThePin)
{
    ASSERT_NE(adapter_, nullptr);
    Ptr<IBaseFilter> filter = Render();
    ASSERT_TRUE(filter);
    ASSERT_EQ(graph_.Query<IMediaControl>()->Run(), com::S_OK);
    VideoFrame frame;
    ASSERT_EQ(NextFrame(frame), com::S_OK);
    // Starts as a failure, so the final check passes only if an open really set it to success.
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    EXPECT_FALSE(host_.OpenPin(adapter_, 0, Rgb24Format(), status)) << "the filter holds the one pin";

    filter.Reset();
    // The graph holds the filter too, so both references must go before the pin can close.
    graph_.Reset();
    EXPECT_EQ(machine().Io().OpenHandles(), 0u) << "the filter closed its handle";
    EXPECT_TRUE(host_.OpenPin(adapter_, 0, Rgb24Format(), status)) << "the pin was closed";
    EXPECT_EQ(status, STATUS_SUCCESS);
}

// Covers a loss before the graph runs, then a loss under a stream read directly, without a graph.
TEST_F(ProxyStreamTest, AFilterWhoseCameraWentAwayDoesNotRun)
{
    ASSERT_NE(adapter_, nullptr);
    Ptr<IBaseFilter> filter = Render();
    ASSERT_TRUE(filter);
    Unplug();
    Ptr<IMediaControl> control = graph_.Query<IMediaControl>();
    EXPECT_TRUE(com::FAILED(control->Run()));
    long state = -1;
    control->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_FALSE(filters::testing::FirstCameraFilter()) << "the category lists it no more";

    ASSERT_TRUE(Replug());
    // The replugged camera is a new device, so a new filter is bound instead of reusing the one
    // from before the unplug.
    Ptr<IBaseFilter> again = filters::testing::FirstCameraFilter();
    ASSERT_TRUE(again) << "plugged back";
    Ptr<ICaptureStream> stream = again.Query<ICaptureStream>();
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->Start(), com::S_OK);
    VideoFrame frame;
    EXPECT_TRUE(RunUntil([&] { return stream->Read(&frame) == com::S_OK; }));
    EXPECT_EQ(frame.width, 352);

    Unplug();
    // Frames may still be read just after the unplug, so this reads on until the loss reaches the
    // stream.
    EXPECT_TRUE(RunUntil([&] { return com::FAILED(stream->Read(&frame)); }));
    EXPECT_TRUE(com::FAILED(stream->Start())) << "a stream the unplug ended does not run";
    EXPECT_EQ(stream->Stop(), com::S_OK);
    // Stop succeeds on the ended stream but does not make it startable again.
    EXPECT_TRUE(com::FAILED(stream->Start())) << "nor once stopped";
}

} // namespace
} // namespace wizard
