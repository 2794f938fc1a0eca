/*
 * Gives the wizard camera graphs that record its calls instead of streaming. The factory binds the
 * named camera and wraps it in a Graph, which writes each media call into the owning FakeGraphs
 * and shows a plain widget as the video. A test raises an event through FakeGraphs, which passes
 * it to the newest graph, where it waits until NextEvent takes it.
 */
#include "camera/wizard/testing/fake_graph.h"

#include <QPointer>
#include <QWidget>

namespace wizard::testing {

// Keeps a reference to its FakeGraphs and writes to it even while being destroyed, so the
// FakeGraphs must outlive it.
class FakeGraphs::Graph : public CameraGraph {
public:
    Graph(FakeGraphs &owner, BoundCamera camera) : owner_(owner), camera_(std::move(camera)) { ++owner_.live; }
    ~Graph() override
    {
        --owner_.live;
        // An older graph may go after a newer one was built, and must then leave the newer one's
        // pointer alone.
        if (owner_.last_ == this)
            owner_.last_ = nullptr;
    }

    filters::IKsPropertySet *Properties() const override { return camera_.properties.get(); }
    bool ConnectPreview(QWidget *owner, const QRect &place) override
    {
        owner_.calls.push_back(QStringLiteral("connect %1,%2,%3,%4")
                                   .arg(place.x())
                                   .arg(place.y())
                                   .arg(place.width())
                                   .arg(place.height())
                                   .toStdString());
        // Without an owner the call is still recorded and succeeds, but no window is made.
        if (owner != nullptr) {
            window_ = new QWidget(owner);
            window_->setObjectName(QStringLiteral("videoWindow"));
            window_->setGeometry(place);
            window_->setStyleSheet(QStringLiteral("background-color: #2b4f6e"));
            window_->show();
        }
        return true;
    }
    void DisconnectPreview() override
    {
        owner_.calls.push_back("disconnect");
        // The QPointer is null if the owner already deleted the window, and deleting null does
        // nothing.
        delete window_.data();
    }
    bool Run() override
    {
        owner_.calls.push_back("run");
        return !owner_.runFails;
    }
    bool Stop() override
    {
        owner_.calls.push_back("stop");
        return true;
    }
    void SetNotify(std::function<void()> notify) override { notify_ = std::move(notify); }
    std::optional<long> NextEvent() override
    {
        if (events_.empty())
            return std::nullopt;
        const long code = events_.front();
        events_.pop_front();
        return code;
    }

    void Raise(long code)
    {
        // Queued before the notification, so a callback that calls NextEvent at once finds the
        // code.
        events_.push_back(code);
        if (notify_)
            notify_();
    }

private:
    FakeGraphs &owner_;
    BoundCamera camera_;
    // The owner may take the window with it first.
    QPointer<QWidget> window_;
    std::function<void()> notify_;
    std::deque<long> events_;
};

GraphFactory FakeGraphs::Factory()
{
    return [this](const std::string &friendlyName) -> std::unique_ptr<CameraGraph> {
        // Recorded before binding, so failed attempts are counted too.
        built.push_back(friendlyName);
        std::optional<BoundCamera> camera = BindCamera(friendlyName);
        if (!camera)
            return nullptr;
        auto graph = std::make_unique<Graph>(*this, std::move(*camera));
        // A plain pointer that does not own the graph; the graph's destructor clears it.
        last_ = graph.get();
        return graph;
    };
}

void FakeGraphs::Raise(long code)
{
    // With no newest graph alive the event is dropped.
    if (last_)
        last_->Raise(code);
}

} // namespace wizard::testing
