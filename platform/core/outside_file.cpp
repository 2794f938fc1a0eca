#include "platform/core/outside_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace core {

int OpenOutsideFile(const char *path, std::size_t largest, OutsideFile &result)
{
    result = {};
    // Not blocking: opening a pipe with no writer, or some devices, would
    // wait for ever.
    int fd = -1;
    do
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = errno;
        result.kind = errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? OutsideFileKind::Missing
                      : errno == ENXIO                                      ? OutsideFileKind::Device
                                                                            : OutsideFileKind::Unreadable;
        return -1;
    }
    if (::fstat(fd, &result.status) != 0) {
        result.error = errno;
        result.kind = OutsideFileKind::Unreadable;
    } else if (S_ISDIR(result.status.st_mode)) {
        result.kind = OutsideFileKind::Folder;
    } else if (!S_ISREG(result.status.st_mode)) {
        result.kind = OutsideFileKind::Device;
    } else if (std::size_t(result.status.st_size) > largest) {
        result.kind = OutsideFileKind::TooLarge;
    } else {
        // A plain file never blocks; the flag is cleared for the library
        // that reads it on.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        result.kind = OutsideFileKind::File;
        return fd;
    }
    ::close(fd);
    return -1;
}

OutsideFile ReadOutsideFile(const char *path, std::size_t largest)
{
    OutsideFile result;
    const int fd = OpenOutsideFile(path, largest, result);
    if (fd < 0)
        return result;
    // One byte more than the limit tells a file that grew while read.
    result.bytes.resize(largest + 1);
    std::size_t got = 0;
    while (got < result.bytes.size()) {
        const ssize_t n = ::read(fd, result.bytes.data() + got, result.bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = errno;
            result.kind = OutsideFileKind::Unreadable;
            break;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    if (result.kind == OutsideFileKind::File && got > largest)
        result.kind = OutsideFileKind::TooLarge;
    result.bytes.resize(result.kind == OutsideFileKind::File ? got : 0);
    return result;
}

std::string OutsideFileProblem(const OutsideFile &file, std::size_t largest)
{
    switch (file.kind) {
    case OutsideFileKind::File: return {};
    case OutsideFileKind::Missing:
        // A link loop, or a file where the path wants a folder: there is
        // nothing to read, but "does not exist" would mislead.
        if (file.error != 0 && file.error != ENOENT)
            return std::string("cannot be reached (") + std::strerror(file.error) + ")";
        return "does not exist";
    case OutsideFileKind::Folder: return "is a folder, not a file";
    case OutsideFileKind::Device: return "is a device or a pipe, not a file";
    case OutsideFileKind::TooLarge: return "is larger than " + std::to_string(largest) + " bytes";
    case OutsideFileKind::Unreadable: break;
    }
    return std::string("cannot be read (") + std::strerror(file.error) + ")";
}

} // namespace core
