#pragma once

// The desk program's session: the one database connection and who is logged
// in. It lives for the whole run, is touched only from the window thread and
// is ended in one place (End), whether the program ends or a test does.

#include <QString>

#include <memory>

namespace db {
class Connection;
}

namespace desk {

class Session {
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The connection every window opens its recordsets on; made on first use
    // and opened by the start-up window. Recordsets borrow it: none may
    // outlive End.
    db::Connection &DbConnection();

    // Closes and drops the connection and forgets the user. The next
    // DbConnection() makes a new, closed connection.
    void End();

    // The id typed at the login box; while someone is logged in, theirs.
    QString CurrentUserId;
    // "1" or "2" while someone is logged in; "" after logout.
    QString CurrentUserLevel;
    // Answer of the last confirmation box, tested within the handler that asked.
    short MsgBoxAnswer = 0;

private:
    std::unique_ptr<db::Connection> connection_;
};

// The program's session.
Session &CurrentSession();

// Shorthand for CurrentSession().DbConnection().
db::Connection &DbConnection();

} // namespace desk
