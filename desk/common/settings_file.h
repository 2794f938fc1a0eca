#pragma once

// The desk's settings file, calvane.ini in the program's folder. Reads are
// served from the file's values as core's profile reader keeps them while
// the file is unchanged, so a value written by one window, or by hand, is
// seen by the next read anywhere.

#include <QString>

namespace desk {

// Longest value a read returns, as the platform's profile buffer allows.
inline constexpr int IniBufferSize = 150;

QString IniFilePath();

// Writes value under section and key, creating the file as needed. False,
// with the file unchanged, when the write is refused (a read-only file, a
// folder that cannot be written, a name or value that would break the file's
// lines) or a run-time error occurred.
bool WriteIniValue(const QString &section, const QString &key, const QString &value);

// value comes in as the default and goes out as the value read (at most 149
// characters). False only after a run-time error, value then unchanged.
bool ReadIniValue(const QString &section, const QString &key, QString &value);

// Reads key of section in any INI file, "" by default and after an error.
QString ReadIniFileValue(const QString &fileName, const QString &section, const QString &key);

} // namespace desk
