#pragma once

#include <QString>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace db {

class Connection;

// A read that runs on a thread of its own, on a connection of its own opened
// as `like` is (its connection string and command timeout), so that the
// calling thread goes on with its events while the database works, and can
// stop the read while a statement runs.
//
// Ownership: the read borrows nothing of the caller's after it is made but
// what `read` itself takes. The connection lives as long as `read` runs: a
// recordset that `read` opens on it keeps its rows and loses the connection
// as the read ends (connection.h), so it is read, not written, afterwards.
// `read` must not touch the caller's connection or widgets.
//
// States: Running -> Done, when `read` returns or raises, or when Stop has
// ended it.
class BackgroundRead {
public:
    using Read = std::function<void(Connection &)>;

    BackgroundRead(const Connection &like, Read read);
    // Stops the read and waits for its thread.
    ~BackgroundRead();
    BackgroundRead(const BackgroundRead &) = delete;
    BackgroundRead &operator=(const BackgroundRead &) = delete;

    bool Done() const;
    // Waits until the read is done.
    void Wait();
    // Cancels the statement the read runs, again until the read has ended
    // (it may be between two statements), and waits for it. What the read
    // raised then is dropped: the caller asked for the end.
    void Stop();
    bool Stopped() const;
    // Once done: raises what the read raised, on the caller's thread.
    void RaiseError() const;

private:
    void Run(const QString &connectionString, int timeout, const Read &read);

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool stopped_ = false;
    std::function<void()> cancel_; // while a connection is open for the read
    std::exception_ptr error_;
    std::thread thread_;
};

} // namespace db
