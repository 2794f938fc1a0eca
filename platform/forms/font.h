#pragma once

#include <QFont>
#include <QString>

namespace forms {

// The face of the desk's windows: metric-compatible with the sans-serif the
// original windows were laid out in, so captions take the same room.
inline const QString DefaultFontFamily = QStringLiteral("Liberation Sans");

// The default font of every window and message box: the face above at
// 8.25 pt. It is sized in pixels (11 px, 8.25 pt at 96 dpi) because window
// layouts are in twips at 96 dpi (forms/twips.h): a screen set to another
// resolution must not grow the text out of its controls. Loads the face
// into the application's font database from its Debian package's file when
// the system's fonts do not offer it. Needs a QGuiApplication.
QFont DefaultFont();

// True when DefaultFont() resolves to DefaultFontFamily itself rather than
// a substitute.
bool DefaultFontResolves();

} // namespace forms
