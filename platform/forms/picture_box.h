#pragma once

#include "platform/forms/control.h"

#include <QImage>

namespace forms {

// Shows a picture; an empty image clears it. With Stretch the picture fills
// the control, otherwise it shows at its own size from the top left.
class PictureBox : public Control {
public:
    PictureBox(ControlParent parent, const QString &name);

    const QImage &Picture() const { return picture_; }
    void SetPicture(const QImage &picture);
    void SetStretch(bool stretch);

    std::function<void()> Click;

private:
    QImage picture_;
};

// The image control is the same picture holder.
using Image = PictureBox;

} // namespace forms
