#include "platform/forms/lists.h"

#include "platform/core/runtime_error.h"
#include "platform/forms/property_check.h"
#include "platform/forms/text_start.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace forms {
namespace {

// A click outside a box's open list closes the list and goes on to the
// control under it, as where the window system replays it: the user who
// picked an entry by typing and clicks Save saves at the first click. Qt
// replays it only where the platform asks, so it is left to this filter.
class ClickThrough : public QObject {
public:
    ClickThrough(QComboBox &combo, QWidget &list) : QObject(&list), combo_(combo), list_(list)
    {
        list.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto *press = static_cast<QMouseEvent *>(event);
        const QPoint at = press->globalPosition().toPoint();
        if (list_.rect().contains(list_.mapFromGlobal(at)))
            return false;
        QWidget *under = QApplication::widgetAt(at);
        // A click on the box itself only closes its list; one on another
        // window, which a modal window may block, goes nowhere.
        if (!under || under == &combo_ || combo_.isAncestorOf(under) || under->window() != combo_.window())
            return false;
        // Qt's own replay, where there is one, would click twice.
        list_.setAttribute(Qt::WA_NoMouseReplay);
        const QPointF local = under->mapFromGlobal(press->globalPosition());
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                under, new QMouseEvent(type, local, press->globalPosition(), press->button(),
                                       type == QEvent::MouseButtonPress ? press->buttons() : Qt::NoButton,
                                       press->modifiers()));
        return false;
    }

private:
    QComboBox &combo_;
    QWidget &list_;
};

} // namespace

ComboBox::ComboBox(ControlParent parent, const QString &name, Style style)
    : Control(parent, name, new QComboBox(parent.widget), Focus::Takes), style_(style)
{
    auto *combo = Qt<QComboBox>();
    combo->setEditable(style == Style::Editable);
    combo->setInsertPolicy(QComboBox::NoInsert);
    new ClickThrough(*combo, *combo->view()->window());
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this](int index) {
        listIndex_ = index;
        Fire(Click);
    });
    // Choosing an item also replaces the edit text, before Qt reports the new
    // index; that is a Click, not a Change.
    if (style == Style::Editable)
        QObject::connect(combo, &QComboBox::editTextChanged, combo, [this, combo] {
            if (combo->currentIndex() == listIndex_)
                Fire(Change);
        });
}

void ComboBox::AddItem(const QString &item)
{
    auto *combo = Qt<QComboBox>();
    // Qt selects the first item added to an empty list; the desk expects none.
    const QSignalBlocker quiet(combo);
    const int index = combo->currentIndex();
    const QString text = combo->currentText();
    combo->addItem(item);
    combo->setCurrentIndex(index);
    if (style_ == Style::Editable)
        combo->setEditText(text);
}

void ComboBox::RemoveItem(int index)
{
    CheckIndex(index, 0, ListCount());
    Qt<QComboBox>()->removeItem(index);
}

void ComboBox::Clear()
{
    auto *combo = Qt<QComboBox>();
    const QSignalBlocker quiet(combo);
    combo->clear();
    listIndex_ = -1;
}

int ComboBox::ListCount() const { return Qt<QComboBox>()->count(); }

QString ComboBox::List(int index) const { return Qt<QComboBox>()->itemText(index); }

int ComboBox::ListIndex() const { return Qt<QComboBox>()->currentIndex(); }

void ComboBox::SetListIndex(int index)
{
    CheckIndex(index, -1, ListCount());
    Qt<QComboBox>()->setCurrentIndex(index);
    if (QLineEdit *edit = Qt<QComboBox>()->lineEdit())
        ShowFromStart(*edit, *this);
}

QString ComboBox::Text() const { return Qt<QComboBox>()->currentText(); }

void ComboBox::SetText(const QString &text)
{
    auto *combo = Qt<QComboBox>();
    if (style_ == Style::Editable) {
        combo->setEditText(text);
        if (QLineEdit *edit = combo->lineEdit())
            ShowFromStart(*edit, *this);
        return;
    }
    const int index = combo->findText(text, Qt::MatchFixedString);
    if (index < 0)
        throw core::RuntimeError(PropertyIsReadOnly, "'Text' property is read-only");
    combo->setCurrentIndex(index);
}

void ComboBox::FitDropDownToItems()
{
    auto *combo = Qt<QComboBox>();
    QAbstractItemView *view = combo->view();
    // Texts are measured character by character, each character once: laying
    // out every item whole takes a tenth of a second on ten thousand. Without
    // kerning the sum is no narrower than the text as drawn.
    const QFontMetrics metrics(view->font());
    QHash<char16_t, int> advances;
    int widest = -1, widestAdvance = 0;
    for (int i = 0; i < combo->count(); ++i) {
        int advance = 0;
        for (const QChar c : combo->itemText(i)) {
            auto known = advances.constFind(c.unicode());
            if (known == advances.cend())
                known = advances.insert(c.unicode(), metrics.horizontalAdvance(c));
            advance += *known;
        }
        if (advance > widestAdvance) {
            widest = i;
            widestAdvance = advance;
        }
    }
    // The widest item as the delegate sizes it, margins included.
    int item = 0;
    if (widest >= 0) {
        const int drawn = metrics.horizontalAdvance(combo->itemText(widest));
        item = view->sizeHintForIndex(combo->model()->index(widest, 0)).width() + std::max(0, widestAdvance - drawn);
    }
    view->setMinimumWidth(
        std::max(combo->width(), item + view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth()));
}

ListBox::ListBox(ControlParent parent, const QString &name)
    : Control(parent, name, new QListWidget(parent.widget), Focus::Takes)
{
    QObject::connect(Qt<QListWidget>(), &QListWidget::currentRowChanged, widget(), [this] { Fire(Click); });
}

void ListBox::AddItem(const QString &item)
{
    auto *list = Qt<QListWidget>();
    const QSignalBlocker quiet(list);
    const int row = list->currentRow();
    list->addItem(item);
    list->setCurrentRow(row);
}

void ListBox::RemoveItem(int index)
{
    CheckIndex(index, 0, ListCount());
    delete Qt<QListWidget>()->takeItem(index);
}

void ListBox::Clear()
{
    auto *list = Qt<QListWidget>();
    const QSignalBlocker quiet(list);
    list->clear();
}

int ListBox::ListCount() const { return Qt<QListWidget>()->count(); }

QString ListBox::List(int index) const
{
    const QListWidgetItem *item = Qt<QListWidget>()->item(index);
    return item ? item->text() : QString();
}

int ListBox::ListIndex() const { return Qt<QListWidget>()->currentRow(); }

void ListBox::SetListIndex(int index)
{
    CheckIndex(index, -1, ListCount());
    auto *list = Qt<QListWidget>();
    list->setCurrentRow(index);
    if (index < 0)
        list->clearSelection();
}

QString ListBox::Text() const { return List(ListIndex()); }

} // namespace forms
