/*
 * Runs a small capture graph in which the owner pulls the frames. RenderStream asks a source for
 * its ICaptureStream and hands it to the graph, which starts and stops the stream along with its
 * own state and reads from it in NextFrame. When a read fails, the graph drops the stream, queues
 * a device-lost event and calls the owner's callback, and the owner then fetches the event with
 * GetEvent. Filters added to the graph are merely held, and take no part in the flow of frames.
 * Video shows on a surface made by a process-wide factory, which must be set before put_Owner.
 */
#include "platform/filters/graph.h"

#include <algorithm>

#include "platform/com/apartment.h"
#include "platform/filters/faults.h"

namespace filters {

namespace {

std::mutex factoryLock;
// Returns a reference to the one shared factory, so callers hold factoryLock for as long as they
// use it.
VideoSurfaceFactory &SurfaceFactory()
{
    static VideoSurfaceFactory factory;
    return factory;
}

class FilterGraph : public com::Object<IGraphBuilder, IMediaControl, IMediaEventEx, IVideoWindow, IGraphFrames> {
public:
    HRESULT AddFilter(IBaseFilter *filter, const char16_t *) override
    {
        if (filter == nullptr)
            return com::E_POINTER;
        // The Ptr takes over this reference and releases it when the entry is erased. A filter
        // added twice is held twice, and RemoveFilter drops one entry per call.
        filter->AddRef();
        filters_.emplace_back(filter);
        return com::S_OK;
    }
    HRESULT RemoveFilter(IBaseFilter *filter) override
    {
        const auto found = std::find_if(filters_.begin(), filters_.end(),
                                        [filter](const auto &f) { return f.get() == filter; });
        if (found == filters_.end())
            return VFW_E_NOT_FOUND_IN_GRAPH;
        filters_.erase(found);
        return com::S_OK;
    }

    HRESULT Run() override { return Enter(State_Running); }
    HRESULT Pause() override { return Enter(State_Paused); }
    HRESULT Stop() override
    {
        const std::lock_guard lock(mutex_);
        // The stream stays attached, so a later Run or Pause starts it again.
        if (stream_ && state_ != State_Stopped)
            stream_->Stop();
        state_ = State_Stopped;
        return com::S_OK;
    }
    HRESULT GetState(long, long *state) override
    {
        if (state == nullptr)
            return com::E_POINTER;
        const std::lock_guard lock(mutex_);
        *state = state_;
        return com::S_OK;
    }

    // Does not wait: the timeout is ignored and an empty queue answers E_ABORT at once. An event
    // is handed out once, oldest first.
    HRESULT GetEvent(long *code, intptr_t *param1, intptr_t *param2, long) override
    {
        if (code == nullptr || param1 == nullptr || param2 == nullptr)
            return com::E_POINTER;
        const std::lock_guard lock(mutex_);
        if (events_.empty())
            return E_ABORT;
        *code = events_.front().code;
        *param1 = events_.front().param1;
        *param2 = events_.front().param2;
        events_.pop_front();
        return com::S_OK;
    }
    // Events are queued with zeros as their parameters, so there is nothing to free.
    HRESULT FreeEventParams(long, intptr_t, intptr_t) override { return com::S_OK; }
    HRESULT SetNotify(std::function<void()> notify) override
    {
        const std::lock_guard lock(mutex_);
        notify_ = std::move(notify);
        return com::S_OK;
    }

    HRESULT put_Owner(OAHWND owner) override
    {
        // The old surface goes first, so after a null owner or a failure the graph has none, and
        // the two methods below answer VFW_E_NOT_CONNECTED.
        surface_.reset();
        if (owner == nullptr)
            return com::S_OK;
        // The factory is copied under the lock and called outside it, so it may take its time or
        // set another factory without blocking on factoryLock.
        VideoSurfaceFactory factory;
        {
            const std::lock_guard lock(factoryLock);
            factory = SurfaceFactory();
        }
        // Without a window system no video shows.
        if (!factory)
            return com::E_FAIL;
        surface_ = factory(owner, this);
        return surface_ ? com::S_OK : com::E_FAIL;
    }
    HRESULT SetWindowPosition(long left, long top, long width, long height) override
    {
        if (!surface_)
            return VFW_E_NOT_CONNECTED;
        surface_->Place(left, top, width, height);
        return com::S_OK;
    }
    HRESULT put_Visible(long visible) override
    {
        if (!surface_)
            return VFW_E_NOT_CONNECTED;
        surface_->SetVisible(visible != 0);
        return com::S_OK;
    }

    HRESULT Render(ICaptureStream *stream) override
    {
        if (stream == nullptr)
            return com::E_POINTER;
        const std::lock_guard lock(mutex_);
        stream->AddRef();
        stream_ = com::Ptr<ICaptureStream>(stream);
        // A new stream may report its own loss, even if the one before it was lost.
        lost_ = false;
        // Enter starts a stream only on leaving the stopped state, so one attached to a running or
        // paused graph is started here.
        if (state_ != State_Stopped)
            stream_->Start();
        return com::S_OK;
    }

    HRESULT NextFrame(VideoFrame *frame) override
    {
        if (frame == nullptr)
            return com::E_POINTER;
        std::function<void()> notify;
        HRESULT hr;
        {
            const std::lock_guard lock(mutex_);
            // S_FALSE is a success code meaning that there is no frame now: the graph is not
            // running, or its stream is missing or lost.
            if (state_ != State_Running || !stream_)
                return com::S_FALSE;
            hr = stream_->Read(frame);
            if (com::SUCCEEDED(hr))
                return hr;
            // The device went away: one event, and the stream ends.
            if (!lost_) {
                events_.push_back({EC_DEVICE_LOST, 0, 0});
                // Copied while the lock is held, since SetNotify may replace the callback at any
                // time.
                notify = notify_;
            }
            lost_ = true;
            // The state stays running, so this call returns the read's error and later ones get
            // S_FALSE until Render attaches another stream.
            stream_->Stop();
            stream_.Reset();
        }
        // Outside the lock: the owner may fetch the event from its call.
        if (notify)
            notify();
        return hr;
    }

protected:
    ~FilterGraph() override
    {
        // The surface was given a plain pointer to this graph, so it must go while the graph is
        // still whole.
        surface_.reset();
        if (stream_ && state_ != State_Stopped)
            stream_->Stop();
    }

private:
    // Starts the stream when the graph leaves the stopped state; if that fails, the graph stays
    // stopped. Going between paused and running changes just the state: a paused stream keeps
    // running, and NextFrame gives no frames from it.
    HRESULT Enter(long state)
    {
        const std::lock_guard lock(mutex_);
        if (stream_ && state_ == State_Stopped)
            if (const HRESULT hr = stream_->Start(); com::FAILED(hr))
                return hr;
        state_ = state;
        return com::S_OK;
    }

    static constexpr HRESULT VFW_E_NOT_FOUND_IN_GRAPH = com::VFW_E_NOT_FOUND;
    static constexpr HRESULT VFW_E_NOT_CONNECTED = com::Code(0x80040209);

    struct Event {
        long code;
        intptr_t param1;
        intptr_t param2;
    };

    std::mutex mutex_;
    std::vector<com::Ptr<IBaseFilter>> filters_;
    com::Ptr<ICaptureStream> stream_;
    std::deque<Event> events_;
    std::unique_ptr<VideoSurface> surface_;
    std::function<void()> notify_;
    long state_ = State_Stopped;
    bool lost_ = false;
};

// The Ptr holds the new graph's first reference and QueryInterface adds the caller's. If the
// wanted interface is unknown, the Ptr's release destroys the graph.
const com::ClassRegistration FilterGraphClass(CLSID_FilterGraph, [](const GUID &wanted, void **out) {
    com::Ptr<IGraphBuilder> graph(new FilterGraph);
    return graph->QueryInterface(wanted, out);
});

const com::ClassRegistration GraphBuilderV1(CLSID_CaptureGraphBuilder, [](const GUID &wanted, void **out) {
    if (faults().graphBuilderV1)
        return com::E_FAIL;
    com::Ptr<ICaptureGraphBuilder> builder(new CaptureGraphBuilder);
    return builder->QueryInterface(wanted, out);
});

} // namespace

void SetVideoSurfaceFactory(VideoSurfaceFactory factory)
{
    const std::lock_guard lock(factoryLock);
    SurfaceFactory() = std::move(factory);
}

HRESULT CaptureGraphBuilder::SetFiltergraph(IGraphBuilder *graph)
{
    if (graph == nullptr)
        return com::E_POINTER;
    // The graph can be set once; a second call fails, even with the same graph.
    if (graph_)
        return com::E_UNEXPECTED;
    graph->AddRef();
    graph_ = com::Ptr<IGraphBuilder>(graph);
    return com::S_OK;
}

HRESULT CaptureGraphBuilder::GetFiltergraph(IGraphBuilder **graph)
{
    if (graph == nullptr)
        return com::E_POINTER;
    *graph = graph_.get();
    // The caller's pointer has been set to null by now, so it is never left undefined when no
    // graph is set.
    if (*graph == nullptr)
        return com::E_UNEXPECTED;
    graph_->AddRef();
    return com::S_OK;
}

HRESULT CaptureGraphBuilder::RenderStream(const GUID *category, const GUID *type, com::IUnknown *source, IBaseFilter *,
                                          IBaseFilter *)
{
    if (!graph_)
        return com::E_UNEXPECTED;
    if (source == nullptr)
        return com::E_POINTER;
    // A null category or type sets no condition. Otherwise the category must be preview or
    // capture, and the type video.
    const bool preview = category != nullptr && *category == PIN_CATEGORY_PREVIEW;
    if (category != nullptr && !preview && !(*category == PIN_CATEGORY_CAPTURE))
        return com::VFW_E_NOT_FOUND;
    if (type != nullptr && !(*type == MEDIATYPE_Video))
        return com::VFW_E_NOT_FOUND;
    com::Ptr<ICaptureStream> stream;
    // Whatever the reason for the failure, a source without a capture stream counts as having no
    // matching pin.
    if (com::FAILED(source->QueryInterface(ICaptureStream::Iid, stream.PutVoid())))
        return com::VFW_E_NOT_FOUND;
    com::Ptr<IGraphFrames> frames = graph_.Query<IGraphFrames>();
    if (!frames)
        return com::E_UNEXPECTED;
    if (const HRESULT hr = frames->Render(stream.get()); com::FAILED(hr))
        return hr;
    // A preview request renders the same stream as a capture request; the different success code
    // tells the caller that there was no preview pin of its own.
    return preview ? VFW_S_NOPREVIEWPIN : com::S_OK;
}

// This form has no media type argument, so it asks for video.
HRESULT CaptureGraphBuilder::RenderStream(const GUID *category, com::IUnknown *source, IBaseFilter *compressor,
                                          IBaseFilter *renderer)
{
    return RenderStream(category, &MEDIATYPE_Video, source, compressor, renderer);
}

} // namespace filters
