#pragma once

// Registry values under HKEY_LOCAL_MACHINE in the two platform families'
// forms: the 9x form through the old-style open and create calls, the NT
// form through the extended ones with the access it needs. Sub-key paths
// and value names are at most 255 characters, and value names printable:
// any other is refused with -1 before the registry is touched. Every read
// is bounded by its buffer and leaves a terminated text.

namespace rvcam::common {

// The longest sub-key path or value name these routines take.
constexpr int MaxRegistryName = 255;
// The buffers the string readers fill: at least this many bytes.
constexpr int Win9xStringBuffer = 260;
constexpr int NtStringBuffer = 128;

// 1 on the NT family with the build number (the version word's upper 16
// bits); 0 on 9x, with build 0 when the major version is above 3, else the
// build bits (upper 16 bits less the top bit).
int IsWindowsNT(int *build);

// The value's first four bytes as a signed number; -1 when the key or the
// value is missing or shorter than four bytes.
int ReadHklmDwordWin9x(const char *subKey, const char *name);
int ReadHklmDwordNT(const char *subKey, const char *name);
int ReadHklmDword(const char *subKey, const char *name);

// Any type, into at most 260 bytes: 1; 0 when the key or value is missing;
// -1 for a value that does not fit with its terminator.
int ReadHklmStringWin9x(const char *subKey, const char *name, char *buffer);
// Into at most 128 bytes: 1 only for a string that fits with its
// terminator; 0 otherwise; -1 when the key is missing.
int ReadHklmStringNT(const char *subKey, const char *name, char *buffer);
int ReadHklmString(const char *subKey, const char *name, char *buffer);

// REG_SZ: the 9x form's length leaves out the terminator, the NT form's
// counts it. 1, or 0 on failure; the key is closed either way.
int WriteHklmStringWin9x(const char *subKey, const char *name, const char *text);
int WriteHklmStringNT(const char *subKey, const char *name, const char *text);
void WriteHklmString(const char *subKey, const char *name, const char *text);

} // namespace rvcam::common
