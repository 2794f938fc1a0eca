#pragma once

// The rules for the names and numbers the control takes from outside (the
// profile, the camera's memory): nothing that fails them becomes part of a
// path. Free of any platform call, so that they can be fuzzed alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace twain {

// A decimal number: leading blanks and a sign, then digits up to the first
// other character; 0 without digits; held within the int range.
int ProfileNumber(const std::string &text);

// The first four characters packed into a 32-bit value, the first in the
// lowest byte (missing characters are 0).
uint32_t FourCcValue(const std::string &text);

// A plain file name (no folder, drive, ".." or control character), as the
// profile may name files beside the module.
bool IsPlainFileName(const std::string &name);

// A valid 8.3 name ("PIC0001.JPG"): one to eight name characters, a dot and
// the extension given (compared without regard to case), of the characters
// a short name may hold; with no extension given, any of up to three such
// characters, or none ("README"). Nothing else becomes part of a path.
bool IsShortFileName(const char *name, size_t size, const char *extension);
// The extension a file of that storage kind must have; null for a kind the
// storage library gives any other file.
const char *ExtensionOfKind(int kind);

// The camera path's folders after its media prefix ("0:\QD120\" gives
// {"QD120"}); false when one is not a valid short folder name.
bool CameraFolders(const char *cameraPath, size_t size, std::vector<std::string> &folders);

// "MMDDYYYY_HHMMSS".
std::string SaveAllStamp(int month, int day, int year, int hour, int minute, int second);
// The chosen folder and the stamp with one backslash between and one at the
// end, also for a drive root; empty when it would not fit.
std::string SaveAllRoot(const std::string &folder, const std::string &stamp);

} // namespace twain
