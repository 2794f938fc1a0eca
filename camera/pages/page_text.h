#pragma once

#include <QString>

// The captions of the camera's settings pages: each has a text index, a key
// in section LOCALIZE_STR of a localisation file (ANSI text, read through
// the profile-string rules) and an English default, so a translated file
// changes every caption without touching the libraries. Nothing is cached:
// each caption is read when its page is set up.
namespace pages {

inline constexpr int PageTextCount = 26; // indexes 0..25; any other is "NULL"
inline constexpr int PageTextMax = 255;  // characters of a caption
inline constexpr int PagePathMax = 259;  // characters of a localisation path

// The key and the English default of an index.
QString PageTextKey(unsigned index);
QString PageTextDefault(unsigned index);

// The caption of an index from the file at path: its default when the path
// is empty, the file, section or key is missing or unreadable, or the value
// is longer than PageTextMax (a caption is never shown cut).
QString PageText(const QString &path, unsigned index);

// The lookup as the pages' C callers make it: the caption as ANSI text,
// terminated, into a buffer of PageTextMax + 1 bytes. Returns 0, doing
// nothing, without a path or a buffer; else 1, also when the default was
// taken.
int GetLocalizedPageText(const char *path, unsigned index, char *buffer);

// Where each settings library finds its file; "" (the defaults) when the
// result would not be a sound path of at most PagePathMax characters. The
// platform's folders join with a backslash, host folders with a slash.
//  - the TWAIN dialog: the file the caller names, in the system folder; a
//    name that is empty, holds a separator or "..", gives "";
//  - the capture filter's pages: "kn680vex.LOC" in the system folder;
//  - the Video for Windows pages: the library's own path with the
//    extension "loc" (added when it has none).
QString DialogLocalizationPath(const QString &systemFolder, const QString &fileName);
QString FilterPagesLocalizationPath(const QString &systemFolder);
QString ModuleLocalizationPath(const QString &modulePath);

} // namespace pages
