#pragma once

#include <QString>

namespace core {

// True for a plain file (or a link to one) that is not hidden; a name starting
// with '.' is hidden. Folders and hidden files count as missing, as the desk's
// file lookups expect.
bool FileExists(const QString &path);

// True for a folder (or a link to one).
bool FolderExists(const QString &path);

} // namespace core
