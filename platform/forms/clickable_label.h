#pragma once

#include <QLabel>
#include <QMouseEvent>
#include <functional>

namespace forms {

// A QLabel that reports a left click, for the controls that show text or a
// picture and have a Click event.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(QWidget *parent, std::function<void()> clicked) : QLabel(parent), clicked_(std::move(clicked)) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            clicked_();
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> clicked_;
};

} // namespace forms
