/*
 * Finds the captions of the settings pages and the paths of the files that may translate them. An
 * index picks a key and an English default from one table; PageText looks the key up in the file
 * and falls back to the default, and GetLocalizedPageText wraps that in ANSI for C callers. A path
 * that cannot be built comes out as an empty string, which PageText takes as a request for the
 * default, so a bad folder or name costs the translation and not the caption.
 */
#include "camera/pages/page_text.h"

#include "platform/core/codepage.h"
#include "platform/core/profile.h"

#include <algorithm>
#include <cstring>

namespace pages {
namespace {

struct Entry {
    const char *key;
    const char *english;
};

// A row's position is the index callers pass, so inserting or moving one renames every caption
// after it. Rows 2 and 22 share an English text but keep separate keys, so a file can translate
// them differently.
const Entry Texts[PageTextCount] = {
    {"LOC_ID_DeviceSettings", "Device Settings"},
    {"LOC_ID_CameraControls", "Camera Controls"},
    {"LOC_ID_AntiFlicker", "Anti Flicker"},
    {"LOC_ID_SetDefault", "Set Default"},
    {"LOC_ID_Brightness", "Brightness"},
    {"LOC_ID_Contrast", "Contrast"},
    {"LOC_ID_Hue", "Hue"},
    {"LOC_ID_Saturation", "Saturation"},
    {"LOC_ID_Sharpness", "Sharpness"},
    {"LOC_ID_Gamma", "Gamma"},
    {"LOC_ID_ColorEnable", "Color Enable"},
    {"LOC_ID_WhiteBalance", "White Balance"},
    {"LOC_ID_BacklightCompensation", "Backlight Comp"},
    {"LOC_ID_Value", "Value"},
    {"LOC_ID_Auto", "Auto"},
    {"LOC_ID_Pan", "Pan"},
    {"LOC_ID_Tilt", "Tilt"},
    {"LOC_ID_Roll", "Roll"},
    {"LOC_ID_Zoom", "Zoom"},
    {"LOC_ID_Exposure", "Exposure"},
    {"LOC_ID_Iris", "Iris"},
    {"LOC_ID_Focus", "Focus"},
    {"LOC_ID_STR_ANTIFLICKER", "Anti Flicker"},
    {"LOC_ID_50HZ", "50 Hz"},
    {"LOC_ID_60HZ", "60 Hz"},
    {"LOC_ID_OUTDOOR", "Outdoor"},
};
const Entry Null = {"LOC_ID_NULL", "NULL"};

const Entry &EntryOf(unsigned index) { return index < unsigned(PageTextCount) ? Texts[index] : Null; }

QString Bounded(const QString &path) { return path.size() > PagePathMax ? QString() : path; }

// The platform's folders use backslashes; a host folder, slashes.
QString InFolder(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty())
        return QString();
    // A folder with both kinds of separator, or with neither, takes the backslash.
    const QChar separator = folder.contains('/') && !folder.contains('\\') ? QChar('/') : QChar('\\');
    // A separator already at the end is not doubled: "/sys/" and "twain.loc" give
    // "/sys/twain.loc".
    return Bounded(folder.endsWith(separator) ? folder + fileName : folder + separator + fileName);
}

} // namespace

QString PageTextKey(unsigned index) { return QString::fromLatin1(EntryOf(index).key); }

QString PageTextDefault(unsigned index) { return QString::fromLatin1(EntryOf(index).english); }

QString PageText(const QString &path, unsigned index)
{
    const QString english = PageTextDefault(index);
    if (path.isEmpty())
        return english;
    // One place more than a caption holds tells a long value from a full one.
    const QString text = core::ReadProfileString(path, QStringLiteral("LOCALIZE_STR"), PageTextKey(index), english,
                                                 PageTextMax + 2);
    return text.size() > PageTextMax ? english : text;
}

int GetLocalizedPageText(const char *path, unsigned index, char *buffer)
{
    if (!path || !buffer)
        return 0;
    const QByteArray text = core::ToAnsi(PageText(core::FromAnsi(QByteArray(path)), index));
    std::memcpy(buffer, text.constData(), size_t(text.size()));
    buffer[text.size()] = '\0';
    return 1;
}

QString DialogLocalizationPath(const QString &systemFolder, const QString &fileName)
{
    // The name must stay directly inside the folder. The test for ".." matches anywhere, so "a..b"
    // is refused as well.
    if (fileName.isEmpty() || fileName.contains('/') || fileName.contains('\\') ||
        fileName.contains(QLatin1String("..")))
        return QString();
    return InFolder(systemFolder, fileName);
}

QString FilterPagesLocalizationPath(const QString &systemFolder)
{
    return InFolder(systemFolder, QStringLiteral("kn680vex.LOC"));
}

QString ModuleLocalizationPath(const QString &modulePath)
{
    if (modulePath.isEmpty())
        return QString();
    const int slash = int(std::max(modulePath.lastIndexOf('/'), modulePath.lastIndexOf('\\')));
    const int dot = int(modulePath.lastIndexOf('.'));
    // A dot counts only after the last separator. In "/opt/cam.d/RvcamVx" the dot is at 8 and the
    // slash at 10, so the whole path is kept and ".loc" is added.
    const QString base = dot > slash ? modulePath.left(dot) : modulePath;
    return Bounded(base + QStringLiteral(".loc"));
}

} // namespace pages
