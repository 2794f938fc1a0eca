/*
 * Builds a DirectShow capture graph around a camera chosen by its friendly name, then drives its
 * preview, running state and events. The factory makes the builder, binds the camera and joins
 * both to a new filter graph before a PlatformGraph takes ownership of all three. ConnectPreview
 * renders through the builder, while the window, control and event interfaces are queried from the
 * graph itself. The event interface is kept once a callback is set, so that DisconnectPreview can
 * remove the callback.
 */
#include "camera/wizard/camera_graph.h"

#include "platform/com/apartment.h"
#include "platform/core/codepage.h"
#include "platform/filters/graph.h"

namespace wizard {

namespace {

using com::HRESULT;
using com::Ptr;

// The whole name must match: "WebCam" does not match "WebCam Halo".
bool SameText(const QByteArray &a, const std::string &b)
{
    return a.size() == qsizetype(b.size()) && a.compare(QByteArray::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// The capture graph builder: version 2 when the platform has it, else
// version 1.

struct Builder {
    // A builder that MakeBuilder returns has one of the two set; users test v2 first and take v1
    // when it is null.
    Ptr<filters::ICaptureGraphBuilder2> v2;
    Ptr<filters::ICaptureGraphBuilder> v1;
};

std::optional<Builder> MakeBuilder()
{
    Builder builder;
    if (com::SUCCEEDED(com::CoCreateInstance(filters::CLSID_CaptureGraphBuilder2, nullptr, com::CLSCTX_INPROC_SERVER,
                                             filters::ICaptureGraphBuilder2::Iid, builder.v2.PutVoid())))
        return builder;
    if (com::SUCCEEDED(com::CoCreateInstance(filters::CLSID_CaptureGraphBuilder, nullptr, com::CLSCTX_INPROC_SERVER,
                                             filters::ICaptureGraphBuilder::Iid, builder.v1.PutVoid())))
        return builder;
    return std::nullopt;
}

// The preview answers VFW_S_NOPREVIEWPIN when it renders through the
// capture pin: a success like S_OK.
bool Rendered(HRESULT hr) { return com::SUCCEEDED(hr); }

class PlatformGraph : public CameraGraph {
public:
    PlatformGraph(Builder builder, BoundCamera camera, Ptr<filters::IGraphBuilder> graph)
        : builder_(std::move(builder)), camera_(std::move(camera)), graph_(std::move(graph))
    {
    }
    // Gives up the owner widget and the callback while the graph is still held, so neither is used
    // after the wizard has let go of this object.
    ~PlatformGraph() override { DisconnectPreview(); }

    filters::IKsPropertySet *Properties() const override { return camera_.properties.get(); }

    bool ConnectPreview(QWidget *owner, const QRect &place) override
    {
        // A second call while connected changes nothing, not even the owner or the place.
        if (connected_)
            return true;
        if (!RenderPreview())
            return false;
        // Without an owner the preview is rendered but window_ stays empty, and DisconnectPreview
        // then has no window to take away.
        if (owner != nullptr) {
            window_ = graph_.Query<filters::IVideoWindow>();
            // The owner comes first: the position is then relative to it, and the window does not
            // show up as a top-level one before it is made visible.
            if (!window_ || com::FAILED(window_->put_Owner(owner))) {
                window_.Reset();
                return false;
            }
            window_->SetWindowPosition(place.x(), place.y(), place.width(), place.height());
            window_->put_Visible(1);
        }
        connected_ = true;
        return true;
    }

    void DisconnectPreview() override
    {
        // Hidden before it loses its owner, or it would appear as a window of its own on the
        // desktop. Each part is tested first, so a call without a preview, or a second call, does
        // no harm.
        if (window_) {
            window_->put_Visible(0);
            window_->put_Owner(nullptr);
            window_.Reset();
        }
        if (events_) {
            // An empty function removes the callback; a later SetNotify queries the interface
            // anew.
            events_->SetNotify({});
            events_.Reset();
        }
        connected_ = false;
    }

    bool Run() override
    {
        Ptr<filters::IMediaControl> control = graph_.Query<filters::IMediaControl>();
        // S_FALSE, which says the graph is still on its way to running, counts as success here.
        return control && com::SUCCEEDED(control->Run());
    }
    bool Stop() override
    {
        Ptr<filters::IMediaControl> control = graph_.Query<filters::IMediaControl>();
        return control && com::SUCCEEDED(control->Stop());
    }

    void SetNotify(std::function<void()> notify) override
    {
        if (!events_)
            events_ = graph_.Query<filters::IMediaEventEx>();
        // DisconnectPreview drops this callback, so it has to be set again after a disconnect.
        if (events_)
            events_->SetNotify(std::move(notify));
    }

    std::optional<long> NextEvent() override
    {
        // Events can be fetched even when no callback was set, through an interface queried for
        // this one call.
        Ptr<filters::IMediaEventEx> events = events_ ? events_ : graph_.Query<filters::IMediaEventEx>();
        long code = 0;
        intptr_t param1 = 0, param2 = 0;
        // The timeout of 0 makes this a poll: an empty queue answers at once with a failure code,
        // which ends the caller's loop.
        if (!events || events->GetEvent(&code, &param1, &param2, 0) != com::S_OK)
            return std::nullopt;
        // Some events carry strings or references in their parameters, so these are freed with the
        // same code and values that came in. Only the code leaves this method.
        events->FreeEventParams(code, param1, param2);
        return code;
    }

private:
    // The interleaved stream first, then video; the older builder takes
    // no media type and is asked twice alike.
    bool RenderPreview()
    {
        filters::IBaseFilter *camera = camera_.filter.get();
        // The second request is made only when the first fails. The null arguments ask for no
        // compressor and leave the choice of renderer to the builder.
        if (builder_.v2)
            return Rendered(builder_.v2->RenderStream(&filters::PIN_CATEGORY_PREVIEW, &filters::MEDIATYPE_Interleaved,
                                                      camera, nullptr, nullptr)) ||
                   Rendered(builder_.v2->RenderStream(&filters::PIN_CATEGORY_PREVIEW, &filters::MEDIATYPE_Video, camera,
                                                      nullptr, nullptr));
        for (int attempt = 0; attempt < 2; ++attempt)
            if (Rendered(builder_.v1->RenderStream(&filters::PIN_CATEGORY_PREVIEW, camera, nullptr, nullptr)))
                return true;
        return false;
    }

    Builder builder_;
    BoundCamera camera_;
    Ptr<filters::IGraphBuilder> graph_;
    Ptr<filters::IVideoWindow> window_;
    Ptr<filters::IMediaEventEx> events_;
    bool connected_ = false;
};

} // namespace

std::optional<BoundCamera> BindCamera(const std::string &friendlyName)
{
    com::Ptr<filters::IEnumMoniker> monikers;
    {
        com::Ptr<filters::ICreateDevEnum> devices;
        // An empty category answers S_FALSE with no enumerator, which is a success code, so the
        // result is compared with S_OK itself.
        if (com::FAILED(com::CoCreateInstance(filters::CLSID_SystemDeviceEnum, nullptr, com::CLSCTX_INPROC_SERVER,
                                              filters::ICreateDevEnum::Iid, devices.PutVoid())) ||
            devices->CreateClassEnumerator(filters::CLSID_VideoInputDeviceCategory, monikers.Put(), 0) != com::S_OK ||
            !monikers)
            return std::nullopt;
    }
    BoundCamera camera;
    com::Ptr<filters::IMoniker> moniker;
    // The loop ends once a filter is bound. If a camera's name matches but its filter cannot be
    // made, the search goes on to the next device.
    while (!camera.filter && monikers->Next(1, moniker.Put(), nullptr) == com::S_OK) {
        com::Ptr<filters::IPropertyBag> bag;
        if (com::FAILED(moniker->BindToStorage(nullptr, nullptr, filters::IPropertyBag::Iid, bag.PutVoid())))
            continue;
        com::VARIANT name;
        // The variant must be initialised before Read, because it is cleared below even when Read
        // fails.
        com::VariantInit(&name);
        if (com::SUCCEEDED(bag->Read(u"FriendlyName", &name, nullptr)) && name.vt == com::VT_BSTR) {
            // The name as the 64-byte field of the graph record holds it.
            const QByteArray ansi =
                core::ToAnsi(QString::fromUtf16(name.bstrVal, com::SysStringLen(name.bstrVal))).left(63);
            // Only the device's name is cut to 63 bytes, so an asked name longer than that matches
            // nothing.
            if (SameText(ansi, friendlyName))
                moniker->BindToObject(nullptr, nullptr, filters::IBaseFilter::Iid, camera.filter.PutVoid());
        }
        com::VariantClear(&name);
    }
    // A camera without a property interface counts as not bound, so a returned BoundCamera has
    // both pointers set.
    if (!camera.filter ||
        com::FAILED(camera.filter->QueryInterface(filters::IKsPropertySet::Iid, camera.properties.PutVoid())))
        return std::nullopt;
    return camera;
}

GraphFactory PlatformGraphFactory()
{
    return [](const std::string &friendlyName) -> std::unique_ptr<CameraGraph> {
        std::optional<Builder> builder = MakeBuilder();
        if (!builder)
            return nullptr;
        std::optional<BoundCamera> camera = BindCamera(friendlyName);
        if (!camera)
            return nullptr;
        Ptr<filters::IGraphBuilder> graph;
        if (com::FAILED(com::CoCreateInstance(filters::CLSID_FilterGraph, nullptr, com::CLSCTX_INPROC_SERVER,
                                              filters::IGraphBuilder::Iid, graph.PutVoid())))
            return nullptr;
        // The builder gets the graph before anything is rendered, so the preview is built in the
        // same graph that is later asked for its window, control and events. The camera filter
        // must also be in the graph before RenderStream starts from it.
        const HRESULT given = builder->v2 ? builder->v2->SetFiltergraph(graph.get())
                                          : builder->v1->SetFiltergraph(graph.get());
        if (com::FAILED(given) || com::FAILED(graph->AddFilter(camera->filter.get(), nullptr)))
            return nullptr;
        return std::make_unique<PlatformGraph>(std::move(*builder), std::move(*camera), std::move(graph));
    };
}

} // namespace wizard
