#pragma once

#include <QString>

// Profile-string INI files, read and written by the desk's rules:
// "[Section]" lines, then "key=value" lines. Section and key names match
// without regard to case; the first matching section and key win. Names and
// values are read with surrounding spaces and tabs removed, and a value
// enclosed in a matching pair of single or double quotes loses them. Lines
// starting with ';' are comments. The file is ANSI (Windows-1252) text.
//
// A settings file is a plain file of at most 1 MiB: anything else (a larger
// file, a link to a device, a pipe) reads as a missing file and is never
// read past that size, and a write to it is refused. The lines of a file
// are kept between reads while the file is unchanged (same file, size and
// change times), so that reading its keys one by one reads it once; a
// change made by any program is seen at the next read.
namespace core {

// The value of key in section of the file at path, or def (without its
// trailing spaces) when the file, the section or the key is missing. At most
// bufferSize - 1 characters are returned, the last place of the caller's
// buffer being its terminator; a bufferSize below 1 returns "". A key stored
// as "key=" reads as "", not as def.
QString ReadProfileString(const QString &path, const QString &section, const QString &key, const QString &def,
                          int bufferSize);

// Stores value under key in section, creating the file, the section and the
// key as needed, and leaves every other line of the file as it was. The new
// file replaces the old in one rename, so a crash leaves the old file or the
// new one, never half of one. Returns false, changing nothing, when the file
// is read-only, its folder is missing or not writable, or a name or the value
// would break the file's line structure (a line break; "=" or a leading "["
// or ";" in the key; "]" in the section; an empty section or key), one of
// them holds a letter the code page lacks (it would read back as '?';
// FirstNotInAnsi), or the file is larger than a settings file. A new file is the owner's alone, and
// a rewritten one keeps its own mode with nothing for others (WriteFile). The
// temporary of a write killed before its rename goes at the next write.
bool WriteProfileString(const QString &path, const QString &section, const QString &key, const QString &value);

} // namespace core
