#pragma once

// The desk's settings file, calvane.ini in the program's folder. Reads are
// served from the file's values as core's profile reader keeps them while
// the file is unchanged, so a value written by one window, or by hand, is
// seen by the next read anywhere.

#include "platform/core/profile.h"

#include <QString>

namespace desk {

// Longest value a read returns, as the platform's profile buffer allows.
inline constexpr int IniBufferSize = 150;

QString IniFilePath();

// What a write did: stored, or refused with the reason to show (a letter the
// file's code page lacks, a line break, a file or folder that cannot be
// written, what is at the file's place when it is no file). A window that
// drops it does not build.
using IniWrite = core::ProfileWrite;
using IniEntry = core::ProfileEntry;

// Writes value under section and key, creating the file as needed; a refused
// write leaves the file unchanged.
IniWrite WriteIniValue(const QString &section, const QString &key, const QString &value);

// Writes every entry, or none of them: a window's settings are saved whole.
IniWrite WriteIniValues(const QList<IniEntry> &entries);

// What is at the settings file's place when it is no settings file (a
// folder, a device or a pipe, a file too large): "The settings file "<path>"
// is a folder, not a file."; "" for a file or none.
QString IniFileProblem();

// value comes in as the default and goes out as the value read (at most 149
// characters). False only after a run-time error, value then unchanged.
bool ReadIniValue(const QString &section, const QString &key, QString &value);

// Reads key of section in any INI file, "" by default and after an error.
QString ReadIniFileValue(const QString &fileName, const QString &section, const QString &key);

} // namespace desk
