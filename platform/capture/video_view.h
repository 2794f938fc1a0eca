#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace capture {

// The widget of the capture control: shows the last frame it was given,
// scaled to fit with its aspect ratio kept, on black.
class VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget *parent);

    const QImage &Frame() const { return frame_; }
    // Shows frame in place of the last one; an empty image shows black.
    void SetFrame(const QImage &frame);

    // Called when the view is hidden by the program (with its window or a
    // frame it is in), not when the user minimises the window.
    std::function<void()> Hidden;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QImage frame_;
};

} // namespace capture
