#pragma once

#include "platform/forms/control.h"

#include <QImage>

namespace forms {

// The imaging control: shows a picture file of the desk (a visitor's photo,
// the default picture) and saves what it shows as JPEG. A new picture
// shows whole, scaled to fit the control with its proportions kept and
// centred; with Stretch it fills the control. The file work is
// platform/imaging's (LoadPicture, SaveJpeg), and so are the errors.
// Never takes the focus.
class ImageBox : public Control {
public:
    ImageBox(ControlParent parent, const QString &name);

    // Loads and shows the picture at path. bitsPerPixel 0 keeps the file's
    // own depth, 24 or 32 converts; page is the zero-based page and
    // pageCount must be 1 (photos have a single page). A bad argument raises
    // core::RuntimeError 5; a missing or unreadable file raises what
    // imaging::LoadPicture raises, and the picture shown before stays.
    void Load(const QString &path, int bitsPerPixel = 0, int page = 0, int pageCount = 1);
    // Shows image in place of the current picture; an empty image clears.
    void SetImage(const QImage &image);
    void Clear() { SetImage(QImage()); }
    // Saves the picture shown as JPEG (errors as imaging::SaveJpeg: none shown included).
    void SaveJpeg(const QString &path, int quality = 90) const;

    const QImage &Image() const { return image_; }
    // The path of the last file loaded; empty after SetImage or Clear.
    const QString &FileName() const { return fileName_; }

    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);

    std::function<void()> Click;

private:
    QImage image_;
    QString fileName_;
    bool stretch_ = false;
};

} // namespace forms
