#include "platform/forms/label.h"

#include "platform/forms/clickable_label.h"
#include "platform/forms/qt_alignment.h"

namespace forms {
namespace {

// Tells its label when what its size follows has changed.
class CaptionLabel : public ClickableLabel {
public:
    using ClickableLabel::ClickableLabel;

    // Set once the label is made: events may come while it is being made.
    void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ClickableLabel::resizeEvent(event);
        if (changed_)
            changed_();
    }
    void changeEvent(QEvent *event) override
    {
        ClickableLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange && changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};

} // namespace

Label::Label(ControlParent parent, const QString &name, const QString &caption)
    : Control(parent, name, new CaptionLabel(parent.widget, [this] { Fire(Click); }), Focus::Never)
{
    Qt<CaptionLabel>()->OnChange([this] { FitCaption(); });
    // Captions such as "Press <F1> For Help" must not be read as markup.
    Qt<QLabel>()->setTextFormat(Qt::PlainText);
    Qt<QLabel>()->setText(caption);
}

QString Label::Caption() const { return Qt<QLabel>()->text(); }

void Label::SetCaption(const QString &caption)
{
    Qt<QLabel>()->setText(caption);
    FitCaption();
}

void Label::SetAlignment(Alignment alignment) { Qt<QLabel>()->setAlignment(QtAlignment(alignment)); }

bool Label::WordWrap() const { return Qt<QLabel>()->wordWrap(); }

void Label::SetWordWrap(bool wrap)
{
    Qt<QLabel>()->setWordWrap(wrap);
    FitCaption();
}

void Label::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    FitCaption();
}

void Label::FitCaption()
{
    if (!autoSize_)
        return;
    auto *label = Qt<QLabel>();
    const QSize size = label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width()))
                                         : label->sizeHint();
    // Resizing comes back here through the resize event; an equal size ends it.
    if (size != label->size())
        label->resize(size);
}

} // namespace forms
