#pragma once

#include <QString>
#include <functional>

namespace core {

// A run of a job that writes temporaries into a folder (the file helpers'
// ".<name>.<hex>", see TemporaryTarget in files.h). The next run of
// the job removes what a killed one left, but only when no other run is
// writing there: every run holds a shared lock on the folder from its start
// to its end, and the sweep needs the lock exclusively. leftover picks the
// hidden names to remove; links are never removed.
class FolderRun {
public:
    FolderRun(const QString &folder, const std::function<bool(const QString &)> &leftover);
    // The run of a job that writes the one file path through the file
    // helpers: what it leaves is that file's temporaries, in its folder. A
    // job holds this from its start to its end, and nothing else.
    explicit FolderRun(const QString &path);
    ~FolderRun();
    FolderRun(const FolderRun &) = delete;
    FolderRun &operator=(const FolderRun &) = delete;

private:
    int fd_;
};

} // namespace core
