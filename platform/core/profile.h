#pragma once

#include <QList>
#include <QString>

// Profile-string INI files, read and written by the desk's rules:
// "[Section]" lines, then "key=value" lines. Section and key names match
// without regard to case; the first matching section and key win. Names and
// values are read with surrounding spaces and tabs removed, and a value
// enclosed in a matching pair of single or double quotes loses them. Lines
// starting with ';' are comments. The file is ANSI (Windows-1252) text.
//
// A settings file is a plain file of at most 1 MiB: anything else (a larger
// file, a folder, a link to a device, a pipe) reads as a missing file and is
// never read past that size, and a write to it is refused, saying what is
// there (ProfileFileProblem). The lines of a file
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

// What a write did: stored its values, or stored none of them for the
// reason given, a sentence the desk shows as it stands. A caller that drops
// it does not build: a refused write looks like a saved one otherwise.
struct [[nodiscard]] ProfileWrite {
    QString refusal; // "" when the values were stored
    explicit operator bool() const { return refusal.isEmpty(); }
};

// One value to store: key in section.
struct ProfileEntry {
    QString section;
    QString key;
    QString value;
};

// Why the file cannot hold entry as its own line, "" when it can: a line
// break, a name that would break the file's line structure ("=" or a leading
// "[" or ";" in the key; "]" in the section; an empty section or key), or a
// letter the code page lacks (it would read back as '?'; NotInAnsiMessage).
// A window checks its values with this before it saves anything else.
QString ProfileEntryRefusal(const ProfileEntry &entry);

// What is at path when it cannot be a settings file: "The settings file
// "<path>" is a folder, not a file." (a device or a pipe, larger than the
// largest settings file, cannot be read (<reason>)); "" when a plain file of
// a settings file's size is there, or nothing is.
QString ProfileFileProblem(const QString &path);

// Stores every entry, creating the file and the sections and keys as needed,
// and leaves every other line of the file as it was. All the entries go in
// one rename, so a crash leaves the old file or the new one, never half of
// one, and a refusal leaves the file as it was. Refused for an entry's
// ProfileEntryRefusal, for what ProfileFileProblem finds, for a file marked
// read-only, a folder that is missing or cannot be written, or a failed
// write (its system error). A new file is the owner's alone, and a rewritten
// one keeps its own mode with nothing for others (WriteFile). The temporary
// of a write killed before its rename goes at the next write.
ProfileWrite WriteProfileStrings(const QString &path, const QList<ProfileEntry> &entries);

// WriteProfileStrings of one entry.
ProfileWrite WriteProfileString(const QString &path, const QString &section, const QString &key, const QString &value);

} // namespace core
