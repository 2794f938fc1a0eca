#pragma once

// The graph's video window in Qt: a child of the owner widget that pulls
// the graph's frames on a timer while it is visible and paints the last
// one scaled to its size. A program that shows video installs it once.

#include <QImage>
#include <QWidget>

#include "platform/filters/graph.h"

class QTimer;

namespace filters {

void InstallVideoWindow();

class VideoWidget : public QWidget {
public:
    VideoWidget(QWidget *owner, IGraphFrames *frames);

    // Pulls one frame now, as the timer does; false when none came.
    bool Pull();
    const QImage &LastFrame() const { return last_; }
    // Frames a second the timer asks for.
    static constexpr int FramesPerSecond = 30;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IGraphFrames *frames_;
    QTimer *timer_;
    QImage last_;
};

} // namespace filters
