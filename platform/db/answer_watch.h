#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Internal to the db layer: a bound on one wait for a server's answer.
namespace db {

// While the object lives, a socket whose server has not answered within the
// bound is shut down (shutdown(2), the descriptor stays its owner's), so
// that a driver that waits without a bound of its own (libpq) returns with a
// lost connection. One watcher thread serves every watch of the process.
class AnswerWatch {
public:
    AnswerWatch(int socket, std::chrono::milliseconds bound);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch &) = delete;
    AnswerWatch &operator=(const AnswerWatch &) = delete;

    // A watch over a connection that the driver is still making, whose
    // socket only the driver knows: at the bound, every socket that this
    // process connected to the server's port since the watch began is shut
    // down (a TCP port, or a local socket named after it).
    static std::unique_ptr<AnswerWatch> OverNewSockets(int port, std::chrono::milliseconds bound);

    // Whether the bound ran out and the socket was shut down.
    bool Cut() const;

    struct Entry;

private:
    AnswerWatch(std::function<void()> cut, std::chrono::milliseconds bound);
    std::shared_ptr<Entry> entry_;
};

} // namespace db
