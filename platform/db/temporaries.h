#pragma once

// The temporary files of a backup or a restore, which a killed run leaves
// behind under hidden names.

#include <QString>
#include <functional>

namespace db {

// A run that writes temporaries into a folder. The next run removes what a
// killed one left, but only when no other run is writing there: every run
// holds a shared lock on the folder from its start to its end, and the sweep
// needs the lock exclusively. leftover picks the hidden names to remove.
class FolderRun {
public:
    FolderRun(const QString &folder, const std::function<bool(const QString &)> &leftover);
    ~FolderRun();
    FolderRun(const FolderRun &) = delete;
    FolderRun &operator=(const FolderRun &) = delete;

private:
    int fd_;
};

// A file under a temporary name, removed when the object ends: what a
// failed step left, or nothing once the file was renamed into place.
struct TemporaryFile {
    QString path;
    ~TemporaryFile();
};

// Whether name is a temporary the file helpers write for target
// (core/file_helpers.h): ".<target>.<hex>".
bool IsTemporaryOf(const QString &name, const QString &target);

// Makes path an empty owner-only file (0600 whatever the umask) for a tool
// that writes into it. Raises core::errors::PathFileAccess "<what>: <reason>"
// when it cannot, or when path exists.
void MakeEmptyOwnerOnly(const QString &path, const QString &what);

} // namespace db
