#pragma once

// Save All: the camera's whole memory copied into a time-stamped folder
// under a folder the user chooses, the last choice remembered per user.

#include <string>

#include "camera/twain/names.h"
#include "camera/twain/twain_control.h"
#include "platform/win32/local_time.h"

namespace twain {

// The output path of the storage library's current file under the Save All
// root, with its folders made: the media's folder, the camera path's
// folders (each a valid short name), the file's name (a RAW file as .JPG).
// False, with nothing made, for a name or folder that is not a valid short
// name or a path that would not fit.
bool CreateSaveAllPath(TwainControl &control, DownloadProgress &progress);

// The folder remembered for the chooser: the user's, else the machine's,
// else "c:\".
std::string RememberedSaveAllFolder();
void RememberSaveAllFolder(const char *folder);

// The Save All button: 1 only when the transfer reported success.
int SaveAllPictures(TwainControl &control);

} // namespace twain
