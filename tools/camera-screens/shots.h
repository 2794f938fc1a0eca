#pragma once

// What the screenshot programs share: Qt's offscreen platform unless the
// caller named one, the folder argument, and a window's picture written.

#include <QString>

class QWidget;

namespace camera_screens {

// Before the application is made: false once the display check said that
// the platform named has no display.
bool OffscreenUnlessNamed(const char *program);
// The folder the program's one argument names, made; an empty string after
// the usage line when the argument is missing.
QString FolderArgument(int argc, char **argv, const char *program);
// Writes the widget's picture, once Qt has drawn what is pending, and prints
// the path; says so and returns false when the file cannot be written.
bool SaveShot(QWidget &widget, const QString &path);

} // namespace camera_screens
