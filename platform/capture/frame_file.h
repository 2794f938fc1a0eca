#pragma once

#include <QImage>
#include <QString>

namespace capture {

// Writes frame to path, JPEG when the name ends ".jpg" or ".jpeg" (in any
// case), else a bitmap. The file is complete on return: the picture goes to a
// temporary file in the same folder, is synced to disk, and is renamed onto
// path, so a reader never sees half a picture and an earlier file stays as it
// was until the new one is whole. Raises core::RuntimeError
// errors::FileNotWritten, leaving no file behind, when any step fails.
void WriteFrameFile(const QImage &frame, const QString &path);

} // namespace capture
