/*
 * Builds the windows' default font and sees to it that its face can be found. DefaultFont loads
 * the face once per process, on its first call, then sizes the font in pixels; DefaultFontResolves
 * asks Qt which family that font really gets.
 */
#include "platform/forms/font.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace forms {
namespace {

constexpr int DefaultPixelSize = 11; // 8.25 pt * 96 / 72

// Where Debian's packages put the face: fonts-liberation2, then fonts-liberation.
const char *const FaceFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
};

void EnsureFaceLoaded()
{
    static const bool loaded = [] {
        if (QFontDatabase::hasFamily(DefaultFontFamily))
            return true;
        bool any = false;
        // A file that cannot be loaded gives -1 and is passed over; |= does not short-circuit, so
        // the bold face is tried after the regular one.
        for (const char *file : FaceFiles)
            any |= QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0;
        return any;
    }();
    (void)loaded;
}

} // namespace

QFont DefaultFont()
{
    EnsureFaceLoaded();
    QFont font(DefaultFontFamily);
    font.setPixelSize(DefaultPixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

bool DefaultFontResolves() { return QFontInfo(DefaultFont()).family() == DefaultFontFamily; }

} // namespace forms
