#pragma once

#include <QImage>
#include <QString>

namespace imaging {

// Error numbers of the picture operations, as the desk's handlers report them.
namespace errors {
inline constexpr long FileNotFound = 53;
inline constexpr long InvalidPicture = 481;
inline constexpr long CannotSave = 75; // path/file access error
} // namespace errors

// Decodes the picture file at path (JPEG, or any format Qt reads; the type is
// taken from the content, not the name). Raises core::RuntimeError
// FileNotFound, "File not found: <path>", when there is no such file;
// FileNotFound too when the path is no plain file (a folder, a device, a
// pipe, a link loop), saying what is there ("<path> is a folder, not a
// file"); InvalidPicture when the file is too large, cannot be read, or its
// bytes are not a picture (an empty file included). Whatever the path
// names, the load ends at once (core/outside_file.h).
QImage LoadPicture(const QString &path);

// Writes image to path as a JPEG file, replacing any earlier file.
// quality is 0..100. Raises core::RuntimeError CannotSave when the image is
// empty or the file cannot be written.
void SaveJpeg(const QImage &image, const QString &path, int quality = 90);

} // namespace imaging
