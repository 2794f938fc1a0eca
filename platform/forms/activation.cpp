#include "platform/forms/activation.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace forms {
namespace {

// Windows and dialogs, the boxes among them; not the menus, drop-down
// lists and tips, which come and go without the activation.
bool Takes(const QWidget *w)
{
    return w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
}

class ActivationOrder : public QObject {
public:
    // Watches the application object there is now, once.
    void Watch()
    {
        if (watched_ == qApp)
            return;
        watched_ = qApp;
        qApp->installEventFilter(this);
    }

    // The window the activation is with or going to: the last one noted,
    // unless the window system has put it elsewhere since.
    QWidget *Current() const
    {
        if (QWidget *active = QApplication::activeWindow(); active && Takes(active))
            return active;
        QWidget *last = order_.empty() ? nullptr : order_.front().data();
        return last && last->isVisible() ? last : nullptr;
    }

    void Note(QWidget *window)
    {
        Forget(window);
        order_.insert(order_.begin(), window);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        // The activation of a window that has hidden meanwhile comes late
        // (a box answered at once): it gives the activation to nothing.
        if (event->type() == QEvent::WindowActivate && Takes(w) && w->isVisible())
            Note(w);
        else if (event->type() == QEvent::Hide && !event->spontaneous() && Takes(w))
            Closed(w);
        return false;
    }

private:
    // A window that had the activation, or was the last given it, has
    // closed: the activation goes to the last one before it still shown,
    // unless the window system has given it to another meanwhile.
    void Closed(QWidget *window)
    {
        QWidget *active = QApplication::activeWindow();
        const bool had = active == window || (!order_.empty() && order_.front() == window);
        Forget(window);
        if (!had || (active && active != window && Takes(active)))
            return;
        const auto under = std::find_if(order_.begin(), order_.end(), [](const QPointer<QWidget> &w) {
            return w && w->isVisible() && !w->isMinimized();
        });
        if (under != order_.end())
            Activate(*under);
    }

    void Forget(QWidget *window)
    {
        std::erase_if(order_, [window](const QPointer<QWidget> &w) { return !w || w == window; });
    }

    std::vector<QPointer<QWidget>> order_;
    QPointer<QCoreApplication> watched_;
};

ActivationOrder &Order()
{
    // Not a child of the application object: this layer may be loaded
    // with a plug-in that is unloaded before the application ends.
    static ActivationOrder order;
    order.Watch();
    return order;
}

} // namespace

QWidget *ActiveWindow() { return Order().Current(); }

void Activate(QWidget *window)
{
    window = window->window();
    Order().Note(window);
    window->activateWindow();
}

} // namespace forms
