/*
 * Builds a status bar from a widget that lays labels out in a row and docks itself to the bottom
 * of its parent. StatusBar keeps no list of its own: the items of the layout are the panels, and
 * their positions are the indexes. The widget docks again when it is moved or resized and, through
 * an event filter, when its parent is resized.
 */
#include "platform/forms/status_bar.h"

#include "platform/forms/property_check.h"
#include "platform/forms/twips.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace forms {
namespace {

// Panels in a row, kept on the bottom edge of the parent at its full width.
class StatusBarWidget : public QWidget {
public:
    explicit StatusBarWidget(QWidget *parent) : QWidget(parent), panels_(new QHBoxLayout(this))
    {
        panels_->setContentsMargins(2, 2, 2, 2);
        panels_->setSpacing(2);
        // The height has to be set before Dock, which reads it to find the top edge.
        resize(parent->width(), fontMetrics().height() + 10);
        parent->installEventFilter(this);
        Dock();
    }

    QHBoxLayout *Panels() const { return panels_; }
    // The cast holds because AddPanel puts only QLabels into the layout. Callers check the index
    // first, as itemAt returns null outside the range.
    QLabel *Panel(int index) const { return static_cast<QLabel *>(panels_->itemAt(index)->widget()); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            Dock();
        return false;
    }
    // Move and SetHeight set the height; the edge and the width are the dock's.
    void resizeEvent(QResizeEvent *) override { Dock(); }
    void moveEvent(QMoveEvent *) override { Dock(); }

private:
    void Dock()
    {
        const QWidget *parent = parentWidget();
        // In a parent 400 high, a bar 25 high gets its top at 375. This call can trigger the move
        // and resize handlers and so Dock again, but the repeat asks for the same geometry, which
        // ends the recursion.
        setGeometry(0, parent->height() - height(), parent->width(), height());
    }

    QHBoxLayout *panels_;
};

StatusBarWidget *Bar(const StatusBar &bar) { return static_cast<StatusBarWidget *>(bar.widget()); }

} // namespace

StatusBar::StatusBar(ControlParent parent, const QString &name)
    : Control(parent, name, new StatusBarWidget(parent.widget), Focus::Never)
{
}

int StatusBar::AddPanel(const QString &text, int widthTwips)
{
    if (widthTwips < 0)
        RaiseInvalidPropertyValue();
    auto *panel = new QLabel(text, widget());
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    if (widthTwips > 0)
        panel->setFixedWidth(ToPixels(widthTwips));
    // Stretch 1 lets the panels without a fixed width share the room that is left.
    Bar(*this)->Panels()->addWidget(panel, widthTwips > 0 ? 0 : 1);
    return PanelCount() - 1;
}

int StatusBar::PanelCount() const { return Bar(*this)->Panels()->count(); }

QString StatusBar::PanelText(int panel) const
{
    CheckIndex(panel, 0, PanelCount());
    return Bar(*this)->Panel(panel)->text();
}

void StatusBar::SetPanelText(int panel, const QString &text)
{
    CheckIndex(panel, 0, PanelCount());
    Bar(*this)->Panel(panel)->setText(text);
}

} // namespace forms
