#pragma once

// Files and folders as the camera libraries make and list them, on the
// platform's file calls. Paths longer than the platform's path limit are
// refused (the routine's failure result), never cut short.

#include "platform/win32/files.h"

namespace rvcam::common {

// Created new or emptied, shared for reading and writing, random access,
// normal attributes; INVALID_HANDLE_VALUE on failure.
HANDLE OpenFileForWrite(LPCSTR path);
// One folder; non-zero on success.
BOOL MakeDirectory(LPCSTR path);

// 1 when a file can be made in the folder: a test file of a name no file
// there has is made and deleted at once, so that no file of the folder is
// touched. When it cannot: 0, or with create set, whether making the folder
// itself succeeds.
int TestFolderWritable(LPCSTR folder, int create);

// Makes every missing folder along a drive-rooted path of at most 511
// characters ("C:\A\B" tests or makes C:\A, then C:\A\B; the drive itself is
// taken as it is). 1 when all exist or were made; 0 at the first that
// cannot be made, and for a longer path.
int MakeDirectoryPath(LPCSTR path);

// Copies the find records of the folder's files (not its folders) into the
// array while fewer than maximum have been copied; returns the number of
// files in the folder, also those beyond the maximum. 0 when the folder
// cannot be searched. A null array copies nothing.
int ListFolderFiles(LPCSTR folder, int maximum, win32::WIN32_FIND_DATAA *files);

} // namespace rvcam::common
