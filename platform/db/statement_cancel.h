#pragma once

#include <functional>

namespace db {

class Connection;

// Stops, from any thread, the statement an open connection runs at the
// time, which then fails (Dialect::Canceller: SQLite interrupts it,
// PostgreSQL's server is sent a cancel request). Made on the connection's
// own thread; it must not be called once the connection has closed.
class StatementCancel {
public:
    explicit StatementCancel(const Connection &connection);

    void operator()() const { cancel_(); }

private:
    std::function<void()> cancel_;
};

} // namespace db
