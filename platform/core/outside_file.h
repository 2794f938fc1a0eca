#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>

// Reading a file that comes from outside the program (a settings file, a
// data link, a card profile, a workbook): whatever the path names, the read
// ends at once and takes at most a given size. The path is opened without
// blocking, so a pipe with no writer or a device that waits does not hold
// the caller; only a plain file (or a link to one) is read; a file past the
// caller's limit is not read past it. Plain C++ and POSIX, so that layers
// without Qt (the reader access layer) share it.
namespace core {

// What a path turned out to be.
enum class OutsideFileKind {
    File,       // a plain file within the limit: its bytes were read
    Missing,    // nothing there (or a dangling link)
    Folder,     // a folder
    Device,     // a device, a pipe or a socket: never read
    TooLarge,   // a plain file larger than the limit
    Unreadable, // there, but open or read failed (permissions, I/O)
};

struct OutsideFile {
    OutsideFileKind kind = OutsideFileKind::Missing;
    std::string bytes;     // the file's contents when kind is File
    struct stat status {}; // the opened file's status when it was opened
    int error = 0;         // the errno of a failed open or read
    explicit operator bool() const { return kind == OutsideFileKind::File; }
};

// Reads the file at path when it is a plain file of at most largest bytes.
[[nodiscard]] OutsideFile ReadOutsideFile(const char *path, std::size_t largest);

// Opens path for reading as ReadOutsideFile does and checks its kind without
// reading: a descriptor (blocking again, close-on-exec) of a plain file of at
// most largest bytes, or -1 with kind saying why. For a library that takes a
// path only: it can be given "/proc/self/fd/<descriptor>", the file checked.
[[nodiscard]] int OpenOutsideFile(const char *path, std::size_t largest, OutsideFile &result);

// What is wrong with a path of that kind, to follow its name in a message:
// "is a folder, not a file", "is a device or a pipe, not a file", "is larger
// than 1048576 bytes", "does not exist", "cannot be reached (<reason>)" (a
// link loop, a file where a folder should be), "cannot be read (<reason>)";
// "" for File.
[[nodiscard]] std::string OutsideFileProblem(const OutsideFile &file, std::size_t largest);

} // namespace core
