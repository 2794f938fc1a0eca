/*
 * Runs a caller's read on its own thread and connection, and lets other threads wait for it,
 * cancel it or collect its error. Run publishes a cancel function while the connection is open,
 * then stores the error and the done mark together. Stop and Run meet through the one mutex, which
 * guards all of this state.
 */
#include "platform/db/background_read.h"

#include "platform/db/connection.h"
#include "platform/db/statement_cancel.h"

#include <chrono>

namespace db {

namespace {

// How often Stop cancels again while the read has not ended.
constexpr std::chrono::milliseconds CancelAgain(50);

} // namespace

// The captures copy what is needed from like on the calling thread, so the new thread never
// touches that connection.
BackgroundRead::BackgroundRead(const Connection &like, Read read)
    : thread_([this, connectionString = like.ConnectionString(), timeout = like.CommandTimeout(),
               read = std::move(read)] { Run(connectionString, timeout, read); })
{
}

BackgroundRead::~BackgroundRead() { Stop(); }

void BackgroundRead::Run(const QString &connectionString, int timeout, const Read &read)
{
    std::exception_ptr error;
    try {
        Connection connection;
        connection.SetCommandTimeout(timeout);
        connection.Open(connectionString);
        // Ends the cancel's use before the connection closes, however the read ends.
        struct CancelUntilClosed {
            BackgroundRead &read;
            ~CancelUntilClosed()
            {
                // Stop calls cancel_ under this mutex, so taking it waits out a cancel in
                // progress.
                const std::lock_guard lock(read.mutex_);
                read.cancel_ = nullptr;
            }
        } until{*this};
        bool stopped = false;
        {
            // Checking and publishing under one lock leaves no gap: an earlier Stop skips the
            // read, a later one finds cancel_ set.
            const std::lock_guard lock(mutex_);
            stopped = stopped_;
            if (!stopped)
                cancel_ = StatementCancel(connection);
        }
        if (!stopped)
            read(connection);
    } catch (...) {
        // An exception leaving the thread function would terminate the process; a failed Open is
        // caught here too.
        error = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        error_ = error;
        done_ = true;
    }
    ended_.notify_all();
}

bool BackgroundRead::Done() const
{
    const std::lock_guard lock(mutex_);
    return done_;
}

void BackgroundRead::Wait()
{
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return done_; });
}

void BackgroundRead::Stop()
{
    {
        std::unique_lock lock(mutex_);
        stopped_ = true;
        while (!done_) {
            if (cancel_)
                cancel_();
            // Releases the mutex while waiting, which Run needs to record its end.
            ended_.wait_for(lock, CancelAgain);
        }
    }
    // False on a second Stop, such as the destructor's after an explicit one.
    if (thread_.joinable())
        thread_.join();
}

bool BackgroundRead::Stopped() const
{
    const std::lock_guard lock(mutex_);
    return stopped_;
}

void BackgroundRead::RaiseError() const
{
    const std::lock_guard lock(mutex_);
    if (error_ && !stopped_)
        std::rethrow_exception(error_);
}

} // namespace db
