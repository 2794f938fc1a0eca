/*
 * Shuts down sockets whose wait has passed its deadline. Each AnswerWatch puts an entry in the
 * list of one Watcher, whose thread sleeps until the nearest deadline, runs the entry's stop
 * function and marks it cut. One mutex guards the list and the marks, and is held while a stop
 * function runs.
 */
#include "platform/db/answer_watch.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace db {

// Shared by the watch and the watcher's list. Only cut changes after construction, under the
// watcher's mutex.
struct AnswerWatch::Entry {
    std::function<void()> stop; // shuts the watched socket down
    std::chrono::steady_clock::time_point deadline;
    bool cut = false;
};

namespace {

// The process's socket descriptors with the inode of each: the inode names a
// socket for its whole life, where a descriptor number is taken again.
std::vector<std::pair<int, QByteArray>> OpenSockets()
{
    std::vector<std::pair<int, QByteArray>> sockets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // The links point to names such as "socket:[123]" that exist nowhere as files; Qt lists such
    // dangling links only with QDir::System.
    for (const QString &name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64];
        // readlink adds no terminator, hence the explicit length. A descriptor closed since the
        // listing gives -1, an empty link, and is skipped.
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(name)).constData(), target, sizeof target);
        const QByteArray link(target, n > 0 ? qsizetype(n) : 0);
        if (link.startsWith("socket:"))
            sockets.emplace_back(name.toInt(), link);
    }
    return sockets;
}

// Whether socket is connected to port: a TCP peer on it, or a local socket
// whose path ends in ".<port>" as a server's local socket is named.
bool ConnectedToPort(int socket, int port)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return false;
    switch (peer.ss_family) {
    case AF_INET: return ntohs(reinterpret_cast<const sockaddr_in &>(peer).sin_port) == port;
    case AF_INET6: return ntohs(reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port) == port;
    case AF_UNIX:
        // For port 5432 a path ending in ".s.PGSQL.5432" matches; the dot keeps 5432 from matching
        // a path that ends in ".15432".
        return QByteArray(reinterpret_cast<const sockaddr_un &>(peer).sun_path)
            .endsWith("." + QByteArray::number(port));
    default: return false;
    }
}

class Watcher {
public:
    static Watcher &Instance()
    {
        static Watcher watcher;
        return watcher;
    }

    void Add(const std::shared_ptr<AnswerWatch::Entry> &entry)
    {
        {
            const std::lock_guard lock(mutex_);
            entries_.push_back(entry);
        }
        // The new deadline may come before the one the thread sleeps towards, so it must wake and
        // work out its wait again.
        changed_.notify_one();
    }

    // Once removed, an entry's socket is never touched again: the owner may
    // close it.
    void Remove(const std::shared_ptr<AnswerWatch::Entry> &entry)
    {
        // Waits for a stop function in progress, since Run holds the mutex during it; the owner
        // can then close the socket without a late shutdown hitting a reused descriptor.
        const std::lock_guard lock(mutex_);
        std::erase(entries_, entry);
    }

    bool Cut(const AnswerWatch::Entry &entry)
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
                // A cut entry stays listed until its owner removes it. Counting its past deadline
                // again would shut it down repeatedly and keep the thread from sleeping.
                if (entry->cut)
                    continue;
                if (entry->deadline <= now) {
                    // Runs under the mutex, so a stop function must not call Add, Remove or Cut:
                    // that would deadlock.
                    entry->stop();
                    entry->cut = true;
                } else {
                    next = std::min(next, entry->deadline);
                }
            }
            // No deadline is pending, so only Add or the destructor needs to wake the thread.
            if (next == std::chrono::steady_clock::time_point::max())
                changed_.wait(lock);
            else
                changed_.wait_until(lock, next);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<AnswerWatch::Entry>> entries_;
    bool stop_ = false;
    // Declared last because the thread starts in the constructor and uses the members above at
    // once.
    std::thread thread_;
};

} // namespace

AnswerWatch::AnswerWatch(int socket, std::chrono::milliseconds bound)
    : AnswerWatch([socket] { ::shutdown(socket, SHUT_RDWR); }, bound)
{
}

AnswerWatch::AnswerWatch(std::function<void()> cut, std::chrono::milliseconds bound)
    : entry_(std::make_shared<Entry>(Entry{std::move(cut), std::chrono::steady_clock::now() + bound}))
{
    Watcher::Instance().Add(entry_);
}

std::unique_ptr<AnswerWatch> AnswerWatch::OverNewSockets(int port, std::chrono::milliseconds bound)
{
    // Taken before the driver starts to connect; sockets already open to the same port are thereby
    // spared at the cut.
    QSet<QByteArray> before;
    for (const auto &[socket, inode] : OpenSockets())
        before.insert(inode);
    const auto cut = [before = std::move(before), port] {
        for (const auto &[socket, inode] : OpenSockets())
            if (!before.contains(inode) && ConnectedToPort(socket, port))
                ::shutdown(socket, SHUT_RDWR);
    };
    // std::make_unique cannot reach the private constructor.
    return std::unique_ptr<AnswerWatch>(new AnswerWatch(cut, bound));
}

AnswerWatch::~AnswerWatch() { Watcher::Instance().Remove(entry_); }

bool AnswerWatch::Cut() const { return Watcher::Instance().Cut(*entry_); }

} // namespace db
