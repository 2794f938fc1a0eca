/*
 * Shows the popup record as a frameless Qt widget, handed to callers as an untyped pointer so that
 * they need no Qt types. Each update copies the text and position out of the record, shows or
 * hides the window, then repaints. A null view is accepted by both update and destroy.
 */
#include "camera/twain/status_popup_view.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include "camera/twain/twain_control.h"

namespace twain {
namespace {

class PopupView : public QWidget {
public:
    PopupView(int width, int height) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint)
    {
        setObjectName("StatusPopup");
        setFixedSize(width, height);
    }

    QString text;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The popup's picture: any on which the text stays readable.
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor(0xF4, 0xF6, 0xFA));
        shade.setColorAt(1, QColor(0xC8, 0xD2, 0xE4));
        painter.fillRect(rect(), shade);
        painter.setPen(QColor(0x40, 0x50, 0x70));
        // An outline one pixel wide extends one pixel past its rectangle's size, so 380 by 61 is
        // drawn as 379 by 60 to keep the right and bottom edges visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        if (!text.isEmpty()) {
            painter.setPen(Qt::black);
            painter.drawText(QRect(22, 25, width() - 30, height() - 25), Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
};

} // namespace

void *CreatePopupView(int width, int height)
{
    // A QWidget cannot be made under a bare QCoreApplication, hence the cast and not just a null
    // check.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    return new PopupView(width, height);
}

void DestroyPopupView(void *view) { delete static_cast<PopupView *>(view); }

void UpdatePopupView(void *view, const StatusPopup &popup)
{
    auto *window = static_cast<PopupView *>(view);
    if (!window)
        return;
    window->text = QString::fromLatin1(popup.text);
    if (popup.shown) {
        window->move(popup.x, popup.y);
        window->show();
        window->raise();
    } else {
        window->hide();
    }
    // Paints before returning; update() would only queue the paint for the event loop.
    window->repaint();
}

} // namespace twain
