#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <utility>

class QIODevice;

namespace core {

// True for a plain file (or a link to one) that is not hidden; a name starting
// with '.' is hidden. Folders and hidden files count as missing, as the desk's
// file lookups expect.
[[nodiscard]] bool FileExists(const QString &path);

// True for a folder (or a link to one).
[[nodiscard]] bool FolderExists(const QString &path);

// What a helper that writes did: success, or the errno of the step that
// failed (EIO for a failure injected by FailNthFileStep, core/fault.h), with
// the reason in words where the errno's own text would mislead (a source that
// is a pipe).
// No caller may drop one unseen: a write that failed unnoticed loses data,
// so the build (warnings as errors) refuses a call that ignores the result.
class [[nodiscard]] FileResult {
public:
    FileResult() = default;
    explicit FileResult(int error) : error_(error) {}
    FileResult(int error, QString reason) : error_(error), reason_(std::move(reason)) {}
    explicit operator bool() const { return error_ == 0; }
    int Error() const { return error_; }
    // The reason given, else the system's text for the error; "" on success.
    QString Message() const;

private:
    int error_ = 0;
    QString reason_;
};

// Permission bits of a file the helpers make. PrivateMode, the default: a
// new file is the owner's alone (0600) and a replaced one keeps its own bits
// for owner and group, none for others, so that nothing the desk writes is
// opened to other users by a umask or an older, looser file. Any other
// value, such as 0640, is applied exactly. Neither depends on the umask.
inline constexpr int PrivateMode = -1;

// The helpers below that make or replace a file write a temporary file in the
// target's folder, sync it, and only then put it in place with one rename (or
// link), so a kill or a full disk leaves the old file or the new one, never
// part of one; on failure the temporary file is removed and the target is as
// it was. The temporary file's name starts with '.' (hidden, see FileExists).
// A target that is a symbolic link is followed: the file it names is written.
// Steps that count for FailNthFileStep: making the temporary file, each
// write, setting its mode, its sync, and the rename, link or unlink; reading
// and clean-up never fail.

// The name of the file a temporary of these helpers was written for: "name"
// for ".name.<hex>", "" for a name that is no such temporary. A sweep of what
// a killed writer left goes by this, the one place that knows the pattern.
[[nodiscard]] QString TemporaryTarget(const QString &fileName);

// Replaces (or makes) path with bytes.
FileResult WriteFile(const QString &path, QByteArrayView bytes, int mode = PrivateMode);

// Replaces (or makes) path with what make writes to the device it is given,
// as it goes, so that a long file is never held whole in memory. The device
// is the temporary file, open for reading and writing: make may go back over
// what it wrote. make's false, or a write that failed, fails the call (with
// the write's errno, else EIO); an exception from make leaves the target as
// it was and goes on to the caller.
FileResult WriteFileAsMade(const QString &path, const std::function<bool(QIODevice &)> &make, int mode = PrivateMode);

// Makes path with bytes only when no file is there yet: EEXIST otherwise,
// leaving the existing file alone. Of two callers racing, one wins and the
// other gets EEXIST.
FileResult WriteNewFile(const QString &path, QByteArrayView bytes, int mode);

// Copies from over to. The mode is to's own as for WriteFile, not from's: a
// copy of a looser file, or a restore over an owner-only one, stays private.
// from is read as an outside file: a folder, a device or a pipe in its place
// fails the copy at once (EISDIR), saying what is there.
FileResult CopyFile(const QString &from, const QString &to, int mode = PrivateMode);

// Adds bytes at the end of path, making it when missing, and syncs it: for a
// log that only grows, which a rewrite through a temporary would copy each
// time. The mode is applied as for WriteFile, to a new file and an old one
// alike. The path is opened without blocking and must then be a plain file
// (a link to one is followed): a folder, a device or a pipe there fails the
// call at once (EISDIR), saying what is there. Unlike the helpers above, a
// kill or a full disk may leave part of the bytes at the end.
FileResult AppendFile(const QString &path, QByteArrayView bytes, int mode = PrivateMode);

// Renames from to to, replacing an existing to in one step (rename(2)); both
// must be on one file system.
FileResult RenameFile(const QString &from, const QString &to);

// Removes a file.
FileResult RemoveFile(const QString &path);

// Flushes a file's data to the disk.
FileResult SyncFile(const QString &path);

// Makes the folder path and every missing folder above it, each new one the
// owner's alone (0700) whatever the umask; a folder already there is left as
// it is. EEXIST when something that is no folder is in the way. The folders
// the programs make are made here, so that no umask opens one to others.
FileResult MakeFolder(const QString &path);

} // namespace core
