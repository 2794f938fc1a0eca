#pragma once

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QRect>
#include <QString>

namespace forms {

// The size a caption takes at these metrics: "&" marks the accelerator
// letter and takes no room ("&&" is one "&"); "\n" starts a line.
QSize CaptionSize(const QFontMetrics &metrics, const QString &caption);

// Breaks the caption at spaces, as many words on a line as fit `width`
// pixels, the way the original platform's buttons broke theirs. A caption
// that fits, or has no space, comes back unchanged; a word wider than the
// line keeps a line of its own (and still does not fit).
QString WrapCaption(const QString &caption, const QFontMetrics &metrics, int width);

// The rectangle of a push, check or option button in which its style draws
// the caption, less the margin the style keeps around the text.
QRect CaptionRect(const QAbstractButton &button);

// A Qt button that shows its caption broken over lines when it does not fit
// on one; Qt's own buttons never wrap. caption() is the text as set.
template <class Button>
class WrappingButton : public Button {
public:
    WrappingButton(const QString &caption, QWidget *parent) : Button(parent) { SetCaption(caption); }

    const QString &caption() const { return caption_; }
    void SetCaption(const QString &caption)
    {
        caption_ = caption;
        Rewrap();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        Button::resizeEvent(event);
        Rewrap();
    }
    void changeEvent(QEvent *event) override
    {
        Button::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            Rewrap();
    }

private:
    void Rewrap() { this->setText(WrapCaption(caption_, this->fontMetrics(), CaptionRect(*this).width())); }

    QString caption_;
};

} // namespace forms
