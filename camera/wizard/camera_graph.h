#pragma once

#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/filters/graph.h"
#include "platform/filters/interfaces.h"

class QWidget;

namespace wizard {

// What the wizard drives of the capture graph built for its camera: the
// camera filter's property interface, the preview rendered into a video
// window owned by a widget, run and stop, and the graph's events, which
// the graph announces by a call and the wizard then fetches one by one.
class CameraGraph {
public:
    virtual ~CameraGraph() = default;

    virtual filters::IKsPropertySet *Properties() const = 0;
    // Renders the preview and shows its window at the place inside owner
    // (no owner: headless). False when nothing could be rendered.
    virtual bool ConnectPreview(QWidget *owner, const QRect &place) = 0;
    // Takes the video window away and every filter downstream of the camera.
    virtual void DisconnectPreview() = 0;
    virtual bool Run() = 0;
    virtual bool Stop() = 0;
    virtual void SetNotify(std::function<void()> notify) = 0;
    // The next pending event's code; none when none is left.
    virtual std::optional<long> NextEvent() = 0;
};

// Builds the graph for the camera of a friendly name; none when the camera
// cannot be bound.
using GraphFactory = std::function<std::unique_ptr<CameraGraph>(const std::string &friendlyName)>;

// The camera's capture filter, found in the video input category by its
// friendly name (without regard to case, as at most 63 ANSI characters),
// with its property interface.
struct BoundCamera {
    com::Ptr<filters::IBaseFilter> filter;
    com::Ptr<filters::IKsPropertySet> properties;
};
std::optional<BoundCamera> BindCamera(const std::string &friendlyName);

// The factory over the platform's capture classes: the builder (version 2,
// else version 1), the camera bound and added to a filter graph; the preview
// is the graph's video window in the owner, run and stopped by the graph's
// control, and the events are the graph's. A program that shows the preview
// installs the video window (filters/video_window.h).
GraphFactory PlatformGraphFactory();

} // namespace wizard
