#pragma once

// The temporary files of a backup or a restore, which a killed run leaves
// behind under hidden names.

#include "platform/core/folder_run.h"

#include <QString>

namespace db {

// A run that writes temporaries into a folder: core/folder_run.h.
using core::FolderRun;

// A file under a temporary name, removed when the object ends: what a
// failed step left, or nothing once the file was renamed into place.
struct TemporaryFile {
    QString path;
    ~TemporaryFile();
};

// Whether name is a temporary the file helpers write for target
// (core/files.h): ".<target>.<hex>".
bool IsTemporaryOf(const QString &name, const QString &target);

// Makes path an empty owner-only file (0600 whatever the umask) for a tool
// that writes into it. Raises core::errors::PathFileAccess "<what>: <reason>"
// when it cannot, or when path exists.
void MakeEmptyOwnerOnly(const QString &path, const QString &what);

} // namespace db
