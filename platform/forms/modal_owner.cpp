/*
 * Puts a modal window over its owner for the time it is shown. ModalOwner picks the owner,
 * StandOver relates the two native windows and centres the new one, and LeaveOwner undoes the
 * relation.
 */
#include "platform/forms/modal_owner.h"

#include "platform/forms/activation.h"
#include "platform/forms/window.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

namespace forms {

QWidget *ModalOwner(const Window &window, QWidget *owner)
{
    QWidget *over = owner ? owner->window() : ActiveWindow();
    return over == &window ? nullptr : over;
}

void StandOver(Window &window, QWidget *owner)
{
    window.winId(); // creates the native window to relate
    QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (owner) {
        owner->winId();
        window.windowHandle()->setTransientParent(owner->windowHandle());
    }
    const QRect area = owner ? owner->frameGeometry() : screen->availableGeometry();
    const QSize size = window.frameGeometry().size();
    QPoint at(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    // Keep the title bar on the screen when the owner is near an edge.
    const QRect free = screen->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1. For a window wider than the free area the
    // upper bound would fall below the lower one, which std::clamp does not allow; the inner max
    // pins it to the left edge.
    at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - size.height())));
    window.move(at);
}

void LeaveOwner(Window &window)
{
    if (window.windowHandle())
        window.windowHandle()->setTransientParent(nullptr);
}

} // namespace forms
