#pragma once

// Capture graphs: a filter graph holding the filters a caller adds, the
// capture graph builders (version 2, and version 1 for callers that fall
// back to it) that render a capture filter's stream to the graph's video
// window, the graph's control (Run, Stop, state), its event queue and its
// video window.
//
// Our capture filters have a capture pin and no preview pin: rendering the
// preview renders the capture pin's frames and answers VFW_S_NOPREVIEWPIN.
// Frames are pulled from the filter's capture stream by the video window
// (video_window.h) on its own timer; a stream that ends because the device
// went away queues EC_DEVICE_LOST once. Run fails, and the graph stays
// stopped, when the rendered stream cannot start.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/filters/interfaces.h"
#include "platform/streaming/ks.h"

#pragma GCC visibility push(default)

namespace filters {

inline constexpr GUID CLSID_FilterGraph = {
    0xe436ebb3, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
inline constexpr GUID CLSID_CaptureGraphBuilder = {
    0xbf87b6e0, 0x8c27, 0x11d0, {0xb3, 0xf0, 0x00, 0xaa, 0x00, 0x37, 0x61, 0xc5}};
// The capture pin's category and the video media type are the identifiers
// the driver's pins and formats carry.
inline constexpr GUID PIN_CATEGORY_CAPTURE = ks::PinVideoCapture;
inline constexpr GUID PIN_CATEGORY_PREVIEW = {
    0xfb6c4282, 0x0353, 0x11d1, {0x90, 0x5f, 0x00, 0x00, 0xc0, 0xcc, 0x16, 0xba}};
inline constexpr GUID MEDIATYPE_Interleaved = {
    0x73766169, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
inline constexpr GUID MEDIATYPE_Video = ks::MediaTypeVideo;

// Rendered, through the capture pin: the filter has no preview pin.
constexpr HRESULT VFW_S_NOPREVIEWPIN = com::Code(0x0004027E);
// No event waited within the time-out.
constexpr HRESULT E_ABORT = com::Code(0x80004004);

constexpr long EC_COMPLETE = 0x01;
constexpr long EC_ERRORABORT = 0x03;
constexpr long EC_DEVICE_LOST = 0x1F;

enum FILTER_STATE : long { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// A picture of the capture pin: rows top to bottom, 0xAARRGGBB.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// A capture filter's stream of frames; Read fails once the device is gone.
struct ICaptureStream : com::IUnknown {
    static constexpr GUID Iid = {0x3c1e7a52, 0x8f44, 0x4b0e, {0xa1, 0x6d, 0x52, 0x07, 0xe9, 0x3b, 0x6c, 0x18}};
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    // The newest frame, the same one again until another arrives; S_FALSE
    // while none has arrived since the start.
    virtual HRESULT Read(VideoFrame *frame) = 0;

protected:
    ~ICaptureStream() = default;
};

struct IGraphBuilder : com::IUnknown {
    static constexpr GUID Iid = {0x56a868a9, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
    virtual HRESULT AddFilter(IBaseFilter *filter, const char16_t *name) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter *filter) = 0;

protected:
    ~IGraphBuilder() = default;
};

struct IMediaControl : com::IUnknown {
    static constexpr GUID Iid = {0x56a868b1, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(long timeout, long *state) = 0;

protected:
    ~IMediaControl() = default;
};

struct IMediaEventEx : com::IUnknown {
    static constexpr GUID Iid = {0x56a868c0, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
    // E_ABORT when no event is queued.
    virtual HRESULT GetEvent(long *code, intptr_t *param1, intptr_t *param2, long timeout) = 0;
    virtual HRESULT FreeEventParams(long code, intptr_t param1, intptr_t param2) = 0;
    // Called once for each event queued, on the thread that queued it and
    // outside the graph's lock; empty: no call. The caller then fetches the
    // events with GetEvent.
    virtual HRESULT SetNotify(std::function<void()> notify) = 0;

protected:
    ~IMediaEventEx() = default;
};

// The window handle of a video window's owner: a QWidget *.
using OAHWND = void *;

struct IVideoWindow : com::IUnknown {
    static constexpr GUID Iid = {0x56a868b4, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT SetWindowPosition(long left, long top, long width, long height) = 0;
    virtual HRESULT put_Visible(long visible) = 0;

protected:
    ~IVideoWindow() = default;
};

// The graph's frames, as its video window pulls them.
struct IGraphFrames : com::IUnknown {
    static constexpr GUID Iid = {0x9b52e0a4, 0x1d7f, 0x4f6c, {0x8e, 0x3a, 0x44, 0x19, 0xc2, 0x7d, 0x05, 0x61}};
    // While running with a stream rendered: the stream's answer; a failed
    // read queues EC_DEVICE_LOST once and ends the stream.
    virtual HRESULT NextFrame(VideoFrame *frame) = 0;
    // The builder's: the stream the video window shows.
    virtual HRESULT Render(ICaptureStream *stream) = 0;

protected:
    ~IGraphFrames() = default;
};

// Where a graph's video window shows: made when the graph gets an owner,
// by the window library that registered here (video_window.h).
class VideoSurface {
public:
    virtual ~VideoSurface() = default;
    virtual void Place(long left, long top, long width, long height) = 0;
    virtual void SetVisible(bool visible) = 0;
};
using VideoSurfaceFactory = std::function<std::unique_ptr<VideoSurface>(OAHWND owner, IGraphFrames *frames)>;
void SetVideoSurfaceFactory(VideoSurfaceFactory factory);

class CaptureGraphBuilder : public com::Object<ICaptureGraphBuilder2, ICaptureGraphBuilder> {
public:
    HRESULT SetFiltergraph(IGraphBuilder *graph) override;
    HRESULT GetFiltergraph(IGraphBuilder **graph) override;
    HRESULT RenderStream(const GUID *category, const GUID *type, com::IUnknown *source, IBaseFilter *compressor,
                         IBaseFilter *renderer) override;
    HRESULT RenderStream(const GUID *category, com::IUnknown *source, IBaseFilter *compressor,
                         IBaseFilter *renderer) override;

private:
    com::Ptr<IGraphBuilder> graph_;
};

} // namespace filters

#pragma GCC visibility pop
