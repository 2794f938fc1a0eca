#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace imaging {

// The imaging control: a widget that loads a picture file by path, shows it
// scaled to fit (keeping its aspect ratio) and saves it as JPEG. Visibility
// is the widget's own.
class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget *parent = nullptr);

    // Loads and shows the picture at path. bitsPerPixel 0 keeps the file's
    // own depth, 24 or 32 converts; page is the zero-based page and
    // pageCount must be 1 (photos have a single page). Errors as LoadPicture
    // (image_file.h); a bad argument raises InvalidProcedureCall. On error the
    // picture shown before stays.
    void Load(const QString &path, int bitsPerPixel = 0, int page = 0, int pageCount = 1);

    // Shows image in place of the current picture; an empty image clears.
    void SetImage(const QImage &image);
    const QImage &image() const { return image_; }
    // The path of the last file loaded, empty after SetImage.
    const QString &fileName() const { return fileName_; }

    // Saves the current picture as JPEG (errors as SaveJpeg).
    void Save(const QString &path, int quality = 90) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    QString fileName_;
};

} // namespace imaging
