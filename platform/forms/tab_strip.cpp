/*
 * Builds a row of tabs over a panel from a Qt tab bar and one child widget for each tab, and keeps
 * the bar, the pages and tab_ in step. A click, an arrow key or StepTab moves the bar, whose
 * signal leads to ChooseTab; SetTab calls ChooseTab itself, which then moves the bar. Either way
 * ChooseTab swaps the pages and fires Click, once for each change.
 */
#include "platform/forms/tab_strip.h"

#include "platform/forms/property_check.h"
#include "platform/forms/twips.h"
#include "platform/forms/window.h"

#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace forms {
namespace {

// The row of tabs shows the strip's focus, which it takes by proxy, on the
// selected tab, as a button shows its own.
class StripBar : public QTabBar {
public:
    explicit StripBar(QWidget *strip) : QTabBar(strip) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QTabBar::paintEvent(event);
        if (!parentWidget()->hasFocus() || currentIndex() < 0)
            return;
        QPainter painter(this);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = tabRect(currentIndex()).adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
};

// The strip: a row of tabs at the top, a panel under it, and the pages laid
// over both. The pages are plain children shown and hidden by the strip, so
// that their visibility is the selection.
class TabStripWidget : public QWidget {
public:
    explicit TabStripWidget(QWidget *parent) : QWidget(parent), bar_(new StripBar(this))
    {
        bar_->setExpanding(true);
        bar_->setDrawBase(false);
        bar_->setFocusPolicy(Qt::NoFocus);
        // A click on a tab gives the strip the focus, as a whole.
        bar_->setFocusProxy(this);
    }

    QTabBar *Bar() const { return bar_; }
    // The height given, else the one the tabs ask for.
    int BarHeight() const { return barHeight_ > 0 ? barHeight_ : bar_->sizeHint().height(); }
    void SetBarHeight(int pixels)
    {
        barHeight_ = pixels;
        LayOut();
    }
    // The pages are made after the bar and cover the whole strip, so they would hide it; raising
    // the bar last keeps the tabs in view. children() can also hold objects that are not widgets,
    // hence the cast.
    void LayOut()
    {
        bar_->setGeometry(0, 0, width(), BarHeight());
        for (QObject *child : children())
            if (auto *page = qobject_cast<QWidget *>(child); page && page != bar_)
                page->setGeometry(rect());
        bar_->raise();
    }

protected:
    void resizeEvent(QResizeEvent *) override { LayOut(); }
    // The tabs repaint with the strip's focus only when told.
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        bar_->update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        bar_->update();
    }
    // Left and Right do not go round the row: with tab 1 disabled, Right goes from 0 to 2, and on
    // the last tab it does nothing. Both keys end here even then; other keys go on to QWidget.
    void keyPressEvent(QKeyEvent *event) override
    {
        const int step = event->key() == Qt::Key_Right ? 1 : event->key() == Qt::Key_Left ? -1 : 0;
        if (!step) {
            QWidget::keyPressEvent(event);
            return;
        }
        for (int i = bar_->currentIndex() + step; i >= 0 && i < bar_->count(); i += step)
            if (bar_->isTabEnabled(i)) {
                bar_->setCurrentIndex(i);
                return;
            }
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(this);
        // The frame starts on the last pixel line of the row, so that no gap shows between them: a
        // row 30 pixels high puts its top at 29.
        frame.rect = rect().adjusted(0, BarHeight() - 1, 0, 0);
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
    }

private:
    QTabBar *bar_;
    int barHeight_ = 0;
};

TabStripWidget *StripWidget(const TabStrip &strip) { return static_cast<TabStripWidget *>(strip.widget()); }

} // namespace

// The page's widget is a child of the strip's, which is how LayOut finds it.
TabPage::TabPage(TabStrip &strip, int index)
    : Control(ControlParent(strip.window(), &strip, strip.widget()), strip.Name() + ".Tab" + QString::number(index),
              new QWidget(strip.widget()), Focus::Never),
      strip_(strip),
      index_(index)
{
}

TabStrip::TabStrip(ControlParent parent, const QString &name, const QStringList &captions)
    : Control(parent, name, new TabStripWidget(parent.widget), Focus::Takes)
{
    auto *strip = StripWidget(*this);
    for (const QString &caption : captions) {
        strip->Bar()->addTab(caption);
        // The size is read before the page is added, so the first page gets index 0.
        pages_.push_back(std::unique_ptr<TabPage>(new TabPage(*this, int(pages_.size()))));
        if (pages_.size() > 1)
            pages_.back()->Control::SetVisible(false);
    }
    strip->LayOut();
    // Connected last, so that signals from addTab while the row is built do not reach ChooseTab.
    QObject::connect(strip->Bar(), &QTabBar::currentChanged, strip, [this](int index) { ChooseTab(index); });
}

// The pages go before the strip's own widget, which holds theirs.
TabStrip::~TabStrip() { pages_.clear(); }

TabPage &TabStrip::Page(int index) const
{
    CheckTabIndex(index);
    return *pages_[size_t(index)];
}

void TabStrip::SetTab(int index)
{
    CheckTabIndex(index);
    ChooseTab(index);
}

// tab_ changes first and Click fires last, so a handler finds the new tab selected and its page
// showing. After a user's change the bar is already on the tab and setCurrentIndex does nothing;
// after SetTab the blocker keeps the bar's signal from calling back in here. An index of -1 is the
// bar's word for no current tab.
void TabStrip::ChooseTab(int index)
{
    if (index == tab_ || index < 0)
        return;
    const int previous = std::exchange(tab_, index);
    {
        const QSignalBlocker quiet(StripWidget(*this)->Bar());
        StripWidget(*this)->Bar()->setCurrentIndex(index);
    }
    pages_[size_t(previous)]->Control::SetVisible(false);
    pages_[size_t(index)]->Control::SetVisible(true);
    Fire(Click, previous);
}

QString TabStrip::TabCaption(int index) const
{
    CheckTabIndex(index);
    return StripWidget(*this)->Bar()->tabText(index);
}

void TabStrip::SetTabCaption(int index, const QString &caption)
{
    CheckTabIndex(index);
    StripWidget(*this)->Bar()->setTabText(index, caption);
}

bool TabStrip::TabEnabled(int index) const
{
    CheckTabIndex(index);
    return StripWidget(*this)->Bar()->isTabEnabled(index);
}

// The bar's signals stay on here, so if it moves off a tab being disabled, ChooseTab follows.
void TabStrip::SetTabEnabled(int index, bool enabled)
{
    CheckTabIndex(index);
    StripWidget(*this)->Bar()->setTabEnabled(index, enabled);
}

int TabStrip::TabHeight() const { return ToTwips(StripWidget(*this)->BarHeight()); }

void TabStrip::SetTabHeight(int twips) { StripWidget(*this)->SetBarHeight(ToPixels(twips)); }

void TabStrip::StepTab(bool forward)
{
    if (!CanFocus())
        return;
    SetFocus();
    const int count = Tabs();
    // n stops short of count, so the search never returns to the current tab. Stepping back adds
    // count - n, which keeps the sum from going negative: from tab 0 of 5, n = 1 gives (0 + 4) % 5
    // = 4.
    for (int n = 1; n < count; ++n) {
        const int i = (tab_ + (forward ? n : count - n)) % count;
        if (TabEnabled(i)) {
            StripWidget(*this)->Bar()->setCurrentIndex(i);
            return;
        }
    }
}

void TabStrip::CheckTabIndex(int index) const { CheckIndex(index, 0, Tabs()); }

} // namespace forms
