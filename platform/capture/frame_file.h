#pragma once

#include "platform/capture/jpeg_encoder.h"

#include <QImage>
#include <QString>

namespace capture {

// Writes frame to path: JPEG when the name ends ".jpg" or ".jpeg" (in any
// case), compressed as settings say, a bitmap for ".bmp"; any other kind
// (".pic" among them) cannot be written. The file is complete on return,
// owner-only (0600): it is written through core::WriteFile, so a reader
// never sees half a picture and an earlier file stays as it was until the
// new one is whole. Raises core::RuntimeError errors::FileNotWritten, with
// the system's reason and leaving no file behind, when any step fails.
void WriteFrameFile(const QImage &frame, const QString &path, const JpegSettings &settings = {});

} // namespace capture
