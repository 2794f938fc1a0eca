/*
 * Shuts down watched sockets once a bound has passed, so that a call blocked on them comes back. A
 * SocketWatch wraps its way of choosing sockets in an Entry and hands it to the one Watcher, whose
 * thread sleeps until the nearest deadline, runs the entries that are due and marks them cut. The
 * watcher's mutex guards the entry list, the cut marks and the time waited for.
 */
#include "platform/core/socket_watch.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unordered_set>

namespace core {

struct SocketWatch::Entry {
    std::function<void()> stop;
    std::chrono::steady_clock::time_point deadline;
    bool cut = false;
};

std::vector<OpenSocket> OpenSockets()
{
    std::vector<OpenSocket> sockets;
    DIR *fds = ::opendir("/proc/self/fd");
    if (fds == nullptr)
        return sockets;
    // The listing itself takes a descriptor, which the loop leaves out by this number.
    const int own = ::dirfd(fds);
    while (const dirent *entry = ::readdir(fds)) {
        char *end = nullptr;
        const long descriptor = std::strtol(entry->d_name, &end, 10);
        struct stat st {};
        // The names "." and ".." yield no number and are passed over. With flags 0 fstatat follows
        // the link in /proc, so st describes the open file itself and st_ino is the socket's
        // inode.
        if (*end != '\0' || end == entry->d_name || descriptor == own || ::fstatat(own, entry->d_name, &st, 0) != 0 ||
            !S_ISSOCK(st.st_mode))
            continue;
        sockets.push_back({static_cast<int>(descriptor), st.st_ino});
    }
    ::closedir(fds);
    return sockets;
}

namespace {

class Watcher {
public:
    static Watcher &Instance()
    {
        static Watcher watcher;
        return watcher;
    }

    // The thread is woken only for a deadline before the one it waits for:
    // a watch per call must not cost a switch of threads per call.
    void Add(const std::shared_ptr<SocketWatch::Entry> &entry)
    {
        bool sooner = false;
        {
            const std::lock_guard lock(mutex_);
            entries_.push_back(entry);
            // Until the thread's first look waitingUntil_ is the smallest time point, so no
            // wake-up is sent; that look finds the entry anyway. With no deadline pending it is
            // the largest, and the new entry wakes the thread.
            sooner = entry->deadline < waitingUntil_;
        }
        if (sooner)
            changed_.notify_one();
    }

    // Once removed, an entry's sockets are never touched again: the owner
    // may close them.
    void Remove(const std::shared_ptr<SocketWatch::Entry> &entry)
    {
        // Run holds this mutex while it calls a stop function, so removal waits for a cut in
        // progress to end.
        const std::lock_guard lock(mutex_);
        std::erase(entries_, entry);
    }

    bool Cut(const SocketWatch::Entry &entry)
    {
        const std::lock_guard lock(mutex_);
        return entry.cut;
    }

private:
    Watcher() : thread_([this] { Run(); }) {}
    ~Watcher()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }

    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            auto next = std::chrono::steady_clock::time_point::max();
            const auto now = std::chrono::steady_clock::now();
            for (const auto &entry : entries_) {
                // A cut entry stays listed until its owner removes it. Without this check its past
                // deadline would run stop again at each wake-up.
                if (entry->cut)
                    continue;
                if (entry->deadline <= now) {
                    // The mutex is held here, so a stop function must not create, destroy or query
                    // a SocketWatch: it would wait for a lock its own thread holds.
                    entry->stop();
                    entry->cut = true;
                } else {
                    next = std::min(next, entry->deadline);
                }
            }
            waitingUntil_ = next;
            if (next == std::chrono::steady_clock::time_point::max())
                changed_.wait(lock);
            else
                changed_.wait_until(lock, next);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<SocketWatch::Entry>> entries_;
    // What the thread waits for; entries are added only while it waits, or
    // before its first look at them.
    std::chrono::steady_clock::time_point waitingUntil_ = std::chrono::steady_clock::time_point::min();
    bool stop_ = false;
    // Declared last, because the thread starts in the constructor and uses the members above at
    // once.
    std::thread thread_;
};

std::shared_ptr<SocketWatch::Entry> Watch(std::function<void()> stop, std::chrono::milliseconds bound)
{
    auto entry = std::make_shared<SocketWatch::Entry>(
        SocketWatch::Entry{std::move(stop), std::chrono::steady_clock::now() + bound});
    Watcher::Instance().Add(entry);
    return entry;
}

} // namespace

SocketWatch::SocketWatch(int socket, std::chrono::milliseconds bound)
    : entry_(Watch([socket] { ::shutdown(socket, SHUT_RDWR); }, bound))
{
}

// pick runs on the watcher's thread, so whatever it refers to must outlive the watch.
SocketWatch::SocketWatch(Pick pick, std::chrono::milliseconds bound)
    : entry_(Watch(
          [pick = std::move(pick)] {
              for (const OpenSocket &socket : OpenSockets())
                  if (pick(socket))
                      ::shutdown(socket.descriptor, SHUT_RDWR);
          },
          bound))
{
}

SocketWatch::~SocketWatch() { Watcher::Instance().Remove(entry_); }

SocketWatch::Pick SocketWatch::OpenedFromNow(Pick pick)
{
    std::unordered_set<ino_t> before;
    for (const OpenSocket &socket : OpenSockets())
        before.insert(socket.inode);
    return [before = std::move(before), pick = std::move(pick)](const OpenSocket &socket) {
        return !before.contains(socket.inode) && pick(socket);
    };
}

bool SocketWatch::Cut() const { return Watcher::Instance().Cut(*entry_); }

} // namespace core
