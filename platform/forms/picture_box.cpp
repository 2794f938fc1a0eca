#include "platform/forms/picture_box.h"

#include "platform/forms/clickable_label.h"

#include <QPixmap>

namespace forms {

PictureBox::PictureBox(ControlParent parent, const QString &name)
    : Control(parent, name, new ClickableLabel(parent.widget, [this] { Fire(Click); }), Focus::Never)
{
    qt<QLabel>()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PictureBox::SetPicture(const QImage &picture)
{
    picture_ = picture;
    qt<QLabel>()->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void PictureBox::SetStretch(bool stretch) { qt<QLabel>()->setScaledContents(stretch); }

} // namespace forms
