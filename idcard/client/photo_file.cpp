#include "idcard/client/photo_file.h"

#include "idcard/client/settings.h"
#include "idcard/contracts/krd45_settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace krd45 {
namespace {

bool WriteAll(int fd, std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0)
            return false;
        bytes = bytes.subspan(std::size_t(n));
    }
    return true;
}

} // namespace

bool WritePhotoFile(std::span<const uint8_t> photo)
{
    const std::string path = Setting(krd45::settings::PhotoPath);
    if (path.empty())
        return false;
    // Written beside the target and renamed over it, so a reader never sees
    // half a photo; mkstemp creates the file with mode 0600.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, photo);
    const bool closed = ::close(fd) == 0;
    if (written && closed && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

} // namespace krd45
