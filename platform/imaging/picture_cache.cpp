#include "platform/imaging/picture_cache.h"

#include "platform/imaging/image_file.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <list>
#include <mutex>

namespace imaging {

namespace {

// File times move in steps of the kernel's coarse clock; a file younger than
// this may be written again without its time changing.
constexpr std::chrono::seconds SettleTime{2};
constexpr size_t Kept = 8;

struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileState &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

struct Entry {
    QString path;
    FileState state;
    QImage picture;
};

std::mutex guard;
std::list<Entry> entries; // the most recently used first

bool StateOf(const QString &path, FileState &state)
{
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    state = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

bool Settled(const FileState &state)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - state.modified.tv_sec > SettleTime.count();
}

} // namespace

QImage LoadCachedPicture(const QString &path)
{
    FileState state;
    if (!StateOf(path, state))
        return LoadPicture(path); // raises as LoadPicture does
    {
        std::lock_guard lock(guard);
        auto it = std::ranges::find_if(entries, [&](const Entry &e) { return e.path == path; });
        if (it != entries.end()) {
            if (it->state == state) {
                entries.splice(entries.begin(), entries, it);
                return it->picture;
            }
            entries.erase(it);
        }
    }
    // Decoded outside the lock; the state read before the decode, so a write
    // during it shows as a change at the next load.
    QImage picture = LoadPicture(path);
    if (Settled(state)) {
        std::lock_guard lock(guard);
        std::erase_if(entries, [&](const Entry &e) { return e.path == path; });
        entries.push_front({path, state, picture});
        if (entries.size() > Kept)
            entries.pop_back();
    }
    return picture;
}

} // namespace imaging
