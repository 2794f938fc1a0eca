#include "camera_graph.h"

#include <QPointer>
#include <QWidget>

#include "com/apartment.h"
#include "core/codepage.h"

namespace wizard {

namespace {

constexpr GUID CLSID_CaptureGraphBuilder = {
    0xBF87B6E0, 0x8C27, 0x11D0, {0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5}};

bool SameText(const QByteArray &a, const std::string &b)
{
    return a.size() == qsizetype(b.size()) && a.compare(QByteArray::fromStdString(b), Qt::CaseInsensitive) == 0;
}

com::Ptr<com::IUnknown> MakeBuilder()
{
    com::Ptr<com::IUnknown> builder;
    if (com::SUCCEEDED(com::CoCreateInstance(filters::CLSID_CaptureGraphBuilder2, nullptr, com::CLSCTX_INPROC_SERVER,
                                             filters::ICaptureGraphBuilder2::iid, builder.putVoid())))
        return builder;
    com::CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, com::CLSCTX_INPROC_SERVER, com::IUnknown::iid,
                          builder.putVoid());
    return builder;
}

class PlatformGraph : public CameraGraph {
public:
    PlatformGraph(com::Ptr<com::IUnknown> builder, BoundCamera camera)
        : builder_(std::move(builder)), camera_(std::move(camera))
    {
    }
    ~PlatformGraph() override { DisconnectPreview(); }

    filters::IKsPropertySet *Properties() const override { return camera_.properties.get(); }
    bool ConnectPreview(QWidget *owner, const QRect &place) override
    {
        if (owner == nullptr)
            return true;
        window_ = new QWidget(owner);
        window_->setObjectName(QStringLiteral("videoWindow"));
        window_->setAutoFillBackground(true);
        QPalette palette = window_->palette();
        palette.setColor(QPalette::Window, Qt::black);
        window_->setPalette(palette);
        window_->setGeometry(place);
        window_->show();
        return true;
    }
    void DisconnectPreview() override { delete window_.data(); }
    bool Run() override { return true; }
    bool Stop() override { return true; }
    void SetNotify(std::function<void()>) override {}
    std::optional<long> NextEvent() override { return std::nullopt; }

private:
    com::Ptr<com::IUnknown> builder_;
    BoundCamera camera_;
    // The owner may take the window with it first.
    QPointer<QWidget> window_;
};

} // namespace

std::optional<BoundCamera> BindCamera(const std::string &friendlyName)
{
    com::Ptr<filters::IEnumMoniker> monikers;
    {
        com::Ptr<filters::ICreateDevEnum> devices;
        if (com::FAILED(com::CoCreateInstance(filters::CLSID_SystemDeviceEnum, nullptr, com::CLSCTX_INPROC_SERVER,
                                              filters::ICreateDevEnum::iid, devices.putVoid())) ||
            devices->CreateClassEnumerator(filters::CLSID_VideoInputDeviceCategory, monikers.put(), 0) != com::S_OK ||
            !monikers)
            return std::nullopt;
    }
    BoundCamera camera;
    com::Ptr<filters::IMoniker> moniker;
    while (!camera.filter && monikers->Next(1, moniker.put(), nullptr) == com::S_OK) {
        com::Ptr<filters::IPropertyBag> bag;
        if (com::FAILED(moniker->BindToStorage(nullptr, nullptr, filters::IPropertyBag::iid, bag.putVoid())))
            continue;
        com::VARIANT name;
        com::VariantInit(&name);
        if (com::SUCCEEDED(bag->Read(u"FriendlyName", &name, nullptr)) && name.vt == com::VT_BSTR) {
            // The name as the 64-byte field of the graph record holds it.
            const QByteArray ansi =
                core::ToAnsi(QString::fromUtf16(name.bstrVal, com::SysStringLen(name.bstrVal))).left(63);
            if (SameText(ansi, friendlyName))
                moniker->BindToObject(nullptr, nullptr, filters::IBaseFilter::iid, camera.filter.putVoid());
        }
        com::VariantClear(&name);
    }
    if (!camera.filter ||
        com::FAILED(camera.filter->QueryInterface(filters::IKsPropertySet::iid, camera.properties.putVoid())))
        return std::nullopt;
    return camera;
}

GraphFactory PlatformGraphFactory()
{
    return [](const std::string &friendlyName) -> std::unique_ptr<CameraGraph> {
        com::Ptr<com::IUnknown> builder = MakeBuilder();
        if (!builder)
            return nullptr;
        std::optional<BoundCamera> camera = BindCamera(friendlyName);
        if (!camera)
            return nullptr;
        return std::make_unique<PlatformGraph>(std::move(builder), std::move(*camera));
    };
}

} // namespace wizard
