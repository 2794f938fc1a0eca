#pragma once

// The camera profile beside the module (<data source>.pro) and the value
// rules every profile reader here follows.

#include <string>

#include "camera/twain/names.h"
#include "camera/twain/twain_control.h"

namespace twain {

// The value of section/key of the INI file at a user-mode path, in the
// ANSI code page. False when the file, section or key is missing, when the
// value is empty or begins with "NULL" (the readers' default text), and
// when it has width characters or more: a value that would be cut short
// counts as missing, so no shortened path or name is ever used.
bool ReadProfileValue(const char *path, const char *section, const char *key, int width, std::string &value);

// The value, or the default when the file, section or key is missing or
// the value has width characters or more (never a cut text).
std::string ReadProfileText(const char *path, const char *section, const char *key, const char *def, int width);

// Reads every key of the profile into the control, with the module's drive
// and folder (ending in a backslash) for the files it names. False when a
// required key is missing.
bool ReadCameraProfile(TwainControl &control, const std::string &moduleFolder);

} // namespace twain
