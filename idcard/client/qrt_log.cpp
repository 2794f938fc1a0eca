#include "idcard/client/qrt_log.h"

#include "idcard/client/settings.h"
#include "idcard/contracts/krd45_settings.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace krd45 {
namespace {

std::string TimeText()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec, int(millis));
    return text;
}

} // namespace

void WriteLog(std::string_view message)
{
    const std::string folder = Setting(krd45::settings::LogFolder);
    if (folder.empty())
        return;
    const std::string path = folder + "/QRTLog.txt";
    // Whoever can write the folder must not steer the lines into another
    // file: a link at the name is refused, and so is anything but a plain
    // file (without O_NONBLOCK a pipe there would hold the card read).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    const std::string line = TimeText() + "\t" + std::string(message) + "\n";
    // A short or failed write loses the line, as documented.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

} // namespace krd45
