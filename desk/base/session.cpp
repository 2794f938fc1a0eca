#include "desk/base/session.h"

#include "desk/base/pass_over.h"

#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"

namespace desk {

Session::Session() = default;

Session::~Session() { End(); }

db::Connection &Session::DbConnection()
{
    if (!connection_)
        connection_ = std::make_unique<db::Connection>();
    return *connection_;
}

void Session::End()
{
    // The program ends regardless: a close that fails drops the connection all the same.
    PassOver([&] {
        if (connection_ && connection_->IsOpen())
            connection_->Close();
    });
    connection_.reset();
    CurrentUserId.clear();
    CurrentUserLevel.clear();
    MsgBoxAnswer = 0;
}

Session &CurrentSession()
{
    static Session session;
    return session;
}

db::Connection &DbConnection() { return CurrentSession().DbConnection(); }

} // namespace desk
