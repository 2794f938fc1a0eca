/*
 * Shows an image in a clickable label and keeps the QImage beside the pixmap made from it, for
 * Picture() to return.
 */
#include "platform/forms/picture_box.h"

#include "platform/forms/clickable_label.h"

#include <QPixmap>

namespace forms {

// The lambda reads Click at the time of the click, so a handler may be set after construction.
PictureBox::PictureBox(ControlParent parent, const QString &name)
    : Control(parent, name, new ClickableLabel(parent.widget, [this] { Fire(Click); }), Focus::Never)
{
    Qt<QLabel>()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PictureBox::SetPicture(const QImage &picture)
{
    picture_ = picture;
    Qt<QLabel>()->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void PictureBox::SetStretch(bool stretch) { Qt<QLabel>()->setScaledContents(stretch); }

} // namespace forms
