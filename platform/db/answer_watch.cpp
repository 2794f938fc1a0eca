#include "platform/db/answer_watch.h"

#include <condition_variable>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace db {

struct AnswerWatch::Entry {
    int socket;
    std::chrono::steady_clock::time_point deadline;
    bool cut = false;
};

namespace {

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
        changed_.notify_one();
    }

    // Once removed, an entry's socket is never touched again: the owner may
    // close it.
    void Remove(const std::shared_ptr<AnswerWatch::Entry> &entry)
    {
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
                if (entry->cut)
                    continue;
                if (entry->deadline <= now) {
                    ::shutdown(entry->socket, SHUT_RDWR);
                    entry->cut = true;
                } else {
                    next = std::min(next, entry->deadline);
                }
            }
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
    std::thread thread_;
};

} // namespace

AnswerWatch::AnswerWatch(int socket, std::chrono::milliseconds bound)
    : entry_(std::make_shared<Entry>(Entry{socket, std::chrono::steady_clock::now() + bound}))
{
    Watcher::Instance().Add(entry_);
}

AnswerWatch::~AnswerWatch() { Watcher::Instance().Remove(entry_); }

bool AnswerWatch::Cut() const { return Watcher::Instance().Cut(*entry_); }

} // namespace db
