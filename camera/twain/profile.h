#pragma once

// The camera profile beside the module (<data source>.pro) and the value
// rules every profile reader here follows.

#include <string>

#include "twain_control.h"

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

// A decimal number: leading blanks and a sign, then digits up to the first
// other character; 0 without digits; held within the int range.
int ProfileNumber(const std::string &text);

// The first four characters packed into a 32-bit value, the first in the
// lowest byte (missing characters are 0).
uint32_t FourCcValue(const std::string &text);

// A plain file name (no folder, drive, ".." or control character), as the
// profile may name files beside the module.
bool IsPlainFileName(const std::string &name);

// Reads every key of the profile into the control, with the module's drive
// and folder (ending in a backslash) for the files it names. False when a
// required key is missing.
bool ReadCameraProfile(TwainControl &control, const std::string &moduleFolder);

} // namespace twain
