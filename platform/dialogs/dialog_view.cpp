/*
 * Builds Qt widgets from a dialog model's template and keeps the two in step. State flows from the
 * model through its Changed hook into Show, and the user's actions flow back through Click, Scroll
 * and timer messages; syncing_ keeps the first from setting off the second. A DialogView owns one
 * ControlSet for its own controls and, once Form_Load has sent InitDialog, one more for each page
 * of an embedded sheet. Each model must outlive the set built on it, because the set clears the
 * model's hook as it goes.
 */
#include "platform/dialogs/dialog_view.h"

#include "platform/dialogs/dialog_model.h"
#include "platform/dialogs/property_sheet.h"
#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/show.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/twips.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <algorithm>

namespace dialogs {

// One template control with its widget. Either control or plain is set, never both. The template
// pointer leads into the model's template, which therefore has to stay in place as long as the set
// lives.
struct ControlSet::Item {
    const ControlTemplate *tmpl;
    std::unique_ptr<forms::Control> control; // captions, buttons and trackbars
    // Not owned through this pointer: the Qt parent may delete the frame first, and the QPointer
    // then reads as null.
    QPointer<QWidget> plain;                 // black frames
    QWidget *widget() const { return control ? control->widget() : plain.data(); }
};

namespace {

// The keys move a trackbar as the platform's do, whichever way it stands:
// Left, Up and Page Up towards the minimum, Right, Down and Page Down towards
// the maximum, Home and End to either end (Qt's slider takes Up and Page Up
// towards the maximum).
class TrackbarSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // triggerAction emits actionTriggered, so a key reaches the model by the same connection
        // as a click in the groove.
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: triggerAction(SliderSingleStepSub); break;
        case Qt::Key_Right:
        case Qt::Key_Down: triggerAction(SliderSingleStepAdd); break;
        case Qt::Key_PageUp: triggerAction(SliderPageStepSub); break;
        case Qt::Key_PageDown: triggerAction(SliderPageStepAdd); break;
        case Qt::Key_Home: triggerAction(SliderToMinimum); break;
        case Qt::Key_End: triggerAction(SliderToMaximum); break;
        default: QSlider::keyPressEvent(event); return;
        }
        // An accepted key stops here; otherwise it would travel on to the parent widgets, and a
        // tab strip could take the arrows.
        event->accept();
    }
};

// A trackbar is a control of its window like a button: Tab reaches it, and
// while it has the focus its keys move it.
class Trackbar : public forms::Control {
public:
    Trackbar(forms::ControlParent parent, const QString &name, bool vertical)
        : Control(parent, name, new TrackbarSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent.widget),
                  Focus::Takes)
    {
    }
    QSlider *Slider() const { return Qt<QSlider>(); }
};

using forms::ToTwips;

// The room a sheet's page keeps between its last control and the tabs'
// frame.
constexpr int PageBorder = 6;

forms::Alignment AlignmentOf(TextAlign align)
{
    switch (align) {
    case TextAlign::Right: return forms::Alignment::Right;
    case TextAlign::Center: return forms::Alignment::Center;
    default: return forms::Alignment::Left;
    }
}

// The scroll code of a slider action, as a trackbar reports it.
int ScrollCode(int action)
{
    // Add means down and Sub means up for a flat trackbar too, since the codes tell the direction
    // along the range and not on the screen. A drag arrives as SliderMove and falls to the
    // default.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    default: return SB_THUMBTRACK;
    }
}

} // namespace

// Makes the widgets in template order, which Qt also follows by default for Tab and for stacking.
// The model's hook is set after the loop, when each item is in the map, and the closing Refresh
// brings in whatever state the model had before.
ControlSet::ControlSet(forms::ControlParent parent, DialogModel &model, QPoint origin, BaseUnits base,
                       const StyledWindow *enclosing)
    : model_(model), enclosing_(enclosing), timerOwner_(parent.widget)
{
    for (const ControlTemplate &c : model.Template().controls) {
        auto item = std::make_unique<Item>();
        item->tmpl = &c;
        const QString name = QStringLiteral("c%1").arg(c.id);
        const int id = c.id;
        switch (c.kind) {
        case ControlKind::Text:
        case ControlKind::ValueBox: {
            auto label = std::make_unique<forms::Label>(parent, name, c.text);
            label->SetAlignment(AlignmentOf(c.align));
            // Static text breaks at spaces within its box, as on the
            // platform; a value box keeps its one line.
            label->SetWordWrap(c.kind == ControlKind::Text);
            if (c.kind == ControlKind::ValueBox)
                static_cast<QLabel *>(label->widget())->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            item->control = std::move(label);
            break;
        }
        case ControlKind::GroupBox: item->control = std::make_unique<forms::Frame>(parent, name, c.text); break;
        case ControlKind::PushButton: {
            auto button = std::make_unique<forms::CommandButton>(parent, name, c.text);
            // Show writes captions and values under syncing_, so a Click raised by such a write is
            // not taken for the user's.
            button->Click = [this, id] {
                if (!syncing_)
                    Click(model_, id);
            };
            item->control = std::move(button);
            break;
        }
        case ControlKind::CheckBox: {
            auto box = std::make_unique<forms::CheckBox>(parent, name, c.text);
            // The box may have flipped itself before this runs. When Click returns false, Refresh
            // puts the model's state back on the widget.
            box->Click = [this, id] {
                if (!syncing_ && !Click(model_, id))
                    Refresh();
            };
            item->control = std::move(box);
            break;
        }
        case ControlKind::RadioButton: {
            auto radio = std::make_unique<forms::OptionButton>(parent, name, c.text);
            // A radio click can change its neighbours as well, so a false result refreshes the
            // whole set and not just this button.
            radio->Click = [this, id] {
                if (!syncing_ && !Click(model_, id))
                    Refresh();
            };
            item->control = std::move(radio);
            break;
        }
        case ControlKind::Trackbar: {
            auto trackbar = std::make_unique<Trackbar>(parent, name, c.vertical);
            QSlider *slider = trackbar->Slider();
            // An upright trackbar has its minimum at the top.
            slider->setInvertedAppearance(c.vertical);
            // While this signal is out, Qt has moved sliderPosition but not yet value(), so the
            // new position is read from sliderPosition. The slider is also the connection's
            // context, which ends the connection with the widget.
            QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [this, slider, id](int action) {
                if (syncing_)
                    return;
                const int code = ScrollCode(action);
                Scroll(model_, id, slider->sliderPosition(), code);
                // A step is complete at once and gets its end message here; a drag gets it from
                // sliderReleased below. The position is read again from the model, which may have
                // settled on another one while handling the first message.
                if (code != SB_THUMBTRACK)
                    Scroll(model_, id, model_.Position(id), SB_ENDSCROLL);
            });
            QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, [this, slider, id] {
                Scroll(model_, id, slider->sliderPosition(), SB_THUMBPOSITION);
                Scroll(model_, id, model_.Position(id), SB_ENDSCROLL);
            });
            item->control = std::move(trackbar);
            break;
        }
        case ControlKind::BlackFrame: {
            auto *frame = new QFrame(parent.widget);
            frame->setObjectName(name);
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            item->plain = frame;
            break;
        }
        }
        // The origin moves the controls clear of the tab row on a sheet's page and is zero on a
        // dialog. For a group box, setTop below leaves the bottom edge in place, so with a font 16
        // pixels high the box starts 8 pixels higher and is 8 pixels taller.
        QRect px = ToPixels(c.rect, base).translated(origin);
        // The platform draws a group box's line through the middle of its
        // caption, Qt's styles under it: the box moves up by half a line, so
        // that its line lies where the template's controls expect it and
        // they keep their room below it.
        if (c.kind == ControlKind::GroupBox)
            px.setTop(px.top() - QFontMetrics(item->control->widget()->font()).height() / 2);
        if (item->control)
            item->control->Move(ToTwips(px.x()), ToTwips(px.y()), ToTwips(px.width()), ToTwips(px.height()));
        else {
            // A plain frame is no forms control: it takes pixels instead of twips, and it needs
            // its own show() because Qt does not show a child added to a window that is already
            // visible.
            item->plain->setGeometry(px);
            item->plain->show();
        }
        // Ids must be unique within a template, as emplace keeps the first item of an id and drops
        // a later one.
        items_.emplace(c.id, std::move(item));
    }
    // The model's way back to the widgets. Id 0 stands for the whole window, such as its styles or
    // timers, and another id for one control; an id without an item is passed over.
    model_.Changed = [this](int id) {
        if (id == 0) {
            Refresh();
            return;
        }
        if (auto it = items_.find(id); it != items_.end())
            Show(*it->second);
    };
    Refresh();
}

// Must run before the parent widget goes: timers_ holds plain pointers to timers which that widget
// would delete with its children. Clearing the hook first keeps the model from calling into a set
// that is being taken down.
ControlSet::~ControlSet()
{
    model_.Changed = nullptr;
    // Deleting null does nothing, so a frame its parent has already taken is no special case.
    for (auto &[id, item] : items_)
        delete item->plain.data();
    for (auto &[id, timer] : timers_)
        delete timer;
}

QWidget *ControlSet::Widget(int id) const
{
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second->widget();
}

// Copies one control's state from the model to its widget. The kind is found by casting, so a new
// control type needs its own branch here, or only its enabled state and font will follow the
// model.
void ControlSet::Show(Item &item)
{
    const int id = item.tmpl->id;
    const bool enabled = model_.Enabled(id);
    // The setters below may raise the same callbacks as a user's click, and these return early
    // while the flag is up.
    syncing_ = true;
    if (auto *label = dynamic_cast<forms::Label *>(item.control.get()))
        label->SetCaption(model_.Text(id));
    else if (auto *frame = dynamic_cast<forms::Frame *>(item.control.get()))
        frame->SetCaption(model_.Text(id));
    else if (auto *button = dynamic_cast<forms::CommandButton *>(item.control.get()))
        button->SetCaption(model_.Text(id));
    else if (auto *box = dynamic_cast<forms::CheckBox *>(item.control.get())) {
        box->SetCaption(model_.Text(id));
        box->SetValue(model_.Checked(id) ? 1 : 0);
    } else if (auto *radio = dynamic_cast<forms::OptionButton *>(item.control.get())) {
        radio->SetCaption(model_.Text(id));
        radio->SetValue(model_.Checked(id));
    } else if (auto *trackbar = dynamic_cast<Trackbar *>(item.control.get())) {
        QSlider *slider = trackbar->Slider();
        const QSignalBlocker block(slider);
        // The range goes in before the value because a slider clamps its value at once: with Qt's
        // initial range of 0 to 99, a position of -20 would turn into 0.
        slider->setRange(model_.RangeMin(id), model_.RangeMax(id));
        slider->setSingleStep(model_.LineSize(id));
        slider->setPageStep(model_.PageSize(id));
        slider->setValue(model_.Position(id));
    }
    if (item.control)
        item.control->SetEnabled(enabled);
    else if (item.plain)
        item.plain->setEnabled(enabled);
    // Without a font of its own a control keeps the one it inherits from the window.
    if (const auto font = model_.Font(id); font && item.widget())
        item.widget()->setFont(*font);
    syncing_ = false;
}

void ControlSet::Refresh()
{
    // Both windows have to let Tab in: a page that allows it is still closed to Tab while its
    // sheet does not.
    const bool reached = model_.TabReachesInside() && (!enclosing_ || enclosing_->TabReachesInside());
    for (auto &[id, item] : items_) {
        Show(*item);
        if (item->control)
            item->control->SetTabStop(reached);
    }
    // Window timers: one Qt timer per model timer.
    const std::map<int, int> &wanted = model_.Timers();
    // Timers the model has dropped go first. erase returns the next entry, so the loop steps
    // forward by itself only when it keeps one.
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (!wanted.count(it->first)) {
            delete it->second;
            it = timers_.erase(it);
        } else
            ++it;
    }
    for (const auto &[id, period] : wanted) {
        // For a new id the map inserts a null pointer, and the reference lets the new timer be
        // stored straight into that entry.
        QTimer *&timer = timers_[id];
        if (!timer) {
            timer = new QTimer(timerOwner_);
            // A structured binding cannot be captured by a lambda before C++20, hence the copy.
            const int timerId = id;
            QObject::connect(timer, &QTimer::timeout, timer, [this, timerId] {
                model_.Send({MessageKind::Timer, timerId});
            });
        }
        // start() begins the wait anew, so a running timer is left alone: at a period of 500 ms, a
        // refresh every 100 ms would otherwise keep it from ever firing. A new QTimer has interval
        // 0, so for period 0 it is the isActive test that starts it.
        if (timer->interval() != period || !timer->isActive())
            timer->start(period);
    }
}

// What BuildSheet makes for an embedded sheet. pages is indexed like the tabs, and the three
// buttons stay null for a sheet without them. Members are destroyed in reverse order, so the pages
// go before the tabs they sit on.
struct DialogView::Sheet {
    std::unique_ptr<forms::TabStrip> tabs;
    std::vector<std::unique_ptr<ControlSet>> pages;
    std::unique_ptr<forms::CommandButton> ok, cancel, apply;
};

DialogView::DialogView(const QString &name, DialogModel &model)
    : forms::Window(name), model_(model), base_(BaseUnitsOf(DialogFont(model.Template())))
{
    // The children inherit this font, the same one base_ was measured from, so captions and boxes
    // scale together.
    setFont(DialogFont(model.Template()));
    // An empty caption stays an empty caption bar: Qt names a window
    // without a title after its program.
    SetCaption(model.Template().caption.isEmpty() ? QStringLiteral(" ") : model.Template().caption);
    const QSize size = ToPixels(model.Template().size, base_);
    SetClientSize(ToTwips(size.width()), ToTwips(size.height()));
    // Lets Form_KeyDown see Esc whichever control has the focus.
    SetKeyPreview(true);
    controls_ = std::make_unique<ControlSet>(forms::ControlParent(*this), model_, QPoint(0, 0), base_);
}

DialogView::~DialogView()
{
    // The sheet's controls first: they sit on the tabs.
    if (sheet_)
        sheet_->pages.clear();
    sheet_.reset();
    controls_.reset();
}

forms::TabStrip *DialogView::SheetTabs() const { return sheet_ ? sheet_->tabs.get() : nullptr; }

// A negative page means the dialog's own controls. Pages exist only after loading, so until then,
// and for a page past the last, the result is null.
QWidget *DialogView::Widget(int id, int page) const
{
    if (page < 0)
        return controls_->Widget(id);
    if (!sheet_ || page >= int(sheet_->pages.size()))
        return nullptr;
    return sheet_->pages[page]->Widget(id);
}

void DialogView::Form_Load()
{
    // The model may embed its sheet while it handles this message, so the sheet can be asked for
    // only afterwards.
    model_.Send({MessageKind::InitDialog});
    if (model_.EmbeddedSheet())
        BuildSheet();
}

void DialogView::Form_KeyDown(int &keyCode, Qt::KeyboardModifiers)
{
    // A sheet's Cancel button takes Esc itself; a dialog without one closes.
    if (keyCode == Qt::Key_Escape && !(sheet_ && sheet_->cancel)) {
        // Zero marks the key as used up before the window goes.
        keyCode = 0;
        Unload();
    }
}

// Lays out the tabs, grows them and the window to fit the pages, builds the pages' controls, shows
// the active page and adds the buttons if the sheet has them. The callbacks keep a reference to
// the sheet, which must therefore outlive this window.
void DialogView::BuildSheet()
{
    PropertySheet &sheet = *model_.EmbeddedSheet();
    sheet_ = std::make_unique<Sheet>();
    QRect area;
    const ControlTemplate *frame = model_.Template().Control(model_.SheetFrameId());
    if (frame)
        area = ToPixels(frame->rect, base_);
    else {
        // No frame: room for the largest page.
        QSize largest;
        for (int i = 0; i < sheet.Pages(); ++i)
            largest = largest.expandedTo(ToPixels(sheet.Page(i).Template().size, base_));
        // Only a starting size; the loop over the pages' controls below widens it where needed.
        area = QRect(QPoint(PropertySheet::Margin, PropertySheet::Margin), largest + QSize(8, 32));
    }
    // The sheet sits a margin up and left of the frame; its tabs cover it.
    const QPoint tabsAt = PropertySheet::PlaceOver(area) + QPoint(PropertySheet::Margin, PropertySheet::Margin);
    QStringList titles;
    for (int i = 0; i < sheet.Pages(); ++i)
        titles << sheet.Title(i);
    sheet_->tabs = std::make_unique<forms::TabStrip>(forms::ControlParent(*this), QStringLiteral("sheet"), titles);
    sheet_->tabs->Move(ToTwips(tabsAt.x()), ToTwips(tabsAt.y()), ToTwips(area.width()), ToTwips(area.height()));
    // Either is enough: the sheet's own tab stop style, or a sheet that lets Tab through to its
    // pages.
    sheet_->tabs->SetTabStop(sheet.TabReachesInside() || (sheet.GetWindowLong(GWL_STYLE) & WS_TABSTOP));
    // This is the forms layer's conversion from twips, not the dialog unit one of the same name.
    const int tabRow = forms::ToPixels(sheet_->tabs->TabHeight());
    // The tabs hold every page's controls whole inside their frame, however
    // small the frame is drawn; the window grows with them.
    for (int i = 0; i < sheet.Pages(); ++i)
        for (const ControlTemplate &c : sheet.Page(i).Template().controls) {
            // The offset must match the origin given to the pages' ControlSets below. QRect's
            // bottomRight is the last pixel inside, hence the + 1: a control at x 100 and 50 wide
            // ends at 149, lands at 152 and asks for a width of 159.
            const QPoint corner = ToPixels(c.rect, base_).bottomRight() + QPoint(3, tabRow + 3);
            area.setWidth(std::max(area.width(), corner.x() + 1 + PageBorder));
            area.setHeight(std::max(area.height(), corner.y() + 1 + PageBorder));
        }
    sheet_->tabs->Move(ToTwips(tabsAt.x()), ToTwips(tabsAt.y()), ToTwips(area.width()), ToTwips(area.height()));
    // max lets the window grow but never shrinks it below the template's size.
    SetClientSize(ToTwips(std::max(width(), tabsAt.x() + area.width() + PropertySheet::Margin)),
                  ToTwips(std::max(height(), tabsAt.y() + area.height() + PropertySheet::Margin)));
    for (int i = 0; i < sheet.Pages(); ++i)
        sheet_->pages.push_back(std::make_unique<ControlSet>(forms::ControlParent(sheet_->tabs->Page(i)), sheet.Page(i),
                                                             QPoint(3, tabRow + 3), base_, &sheet));
    // A negative Active() means no page has been chosen yet, so the first one is. Its ControlSet
    // is already attached, so what the page sets while it is activated shows at once.
    const int shown = sheet.Active() < 0 ? 0 : sheet.Active();
    sheet.Activate(shown);
    sheet_->tabs->SetTab(shown);
    // Assigned after SetTab, so the first selection does not run it. Activate comes before Refresh
    // so that the page is drawn with the state it has after activation.
    sheet_->tabs->Click = [this, &sheet](int) {
        sheet.Activate(sheet_->tabs->Tab());
        sheet_->pages[sheet_->tabs->Tab()]->Refresh();
    };
    // A sheet of its own window sizes the window to itself.
    const auto fit = [&](QPoint bottomRight) {
        if (!frame)
            SetClientSize(ToTwips(std::max(width(), bottomRight.x() + PropertySheet::Margin)),
                          ToTwips(std::max(height(), bottomRight.y() + PropertySheet::Margin)));
    };
    if (!sheet.WithButtons()) {
        // The buttons stay null on this path, which is how Form_KeyDown knows to close on Esc by
        // itself.
        fit(QPoint(tabsAt.x() + area.width(), tabsAt.y() + area.height()));
        return;
    }
    // OK, Cancel and Apply under the tabs, at the right.
    const QSize button = ToPixels(QSize(50, 14), base_);
    // x is the right edge of the next button, so they are placed from right to left. With the edge
    // at 300 and buttons 75 wide, Apply starts at 225 and Cancel ends Margin - 1 pixels before
    // that.
    int x = tabsAt.x() + area.width();
    const int y = tabsAt.y() + area.height() + PropertySheet::Margin;
    auto place = [&](std::unique_ptr<forms::CommandButton> &b, const QString &name, const QString &caption,
                     std::function<void()> click) {
        x -= button.width();
        b = std::make_unique<forms::CommandButton>(forms::ControlParent(*this), name, caption);
        b->Move(ToTwips(x), ToTwips(y), ToTwips(button.width()), ToTwips(button.height()));
        b->Click = std::move(click);
        x -= PropertySheet::Margin - 1;
    };
    place(sheet_->apply, QStringLiteral("apply"), tr("&Apply"), [&sheet] { sheet.Apply(); });
    // The sheet hears the cancel before the window unloads. OK below keeps the same order, while
    // Apply leaves the window open.
    place(sheet_->cancel, QStringLiteral("cancel"), tr("Cancel"), [this, &sheet] {
        sheet.Cancel();
        Unload();
    });
    place(sheet_->ok, QStringLiteral("ok"), tr("OK"), [this, &sheet] {
        sheet.Ok();
        Unload();
    });
    fit(QPoint(tabsAt.x() + area.width(), y + button.height()));
    SetDefaultButton(sheet_->ok.get());
    SetCancelButton(sheet_->cancel.get());
}

void RunModal(DialogView &view, QWidget *owner) { forms::ShowModal(view, owner); }

} // namespace dialogs
