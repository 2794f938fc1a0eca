#pragma once

#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <optional>

namespace desk {

// A transaction for a procedure that must not leave its writes half done:
// begins one unless the caller already has one open, in which case the
// caller's transaction decides. Commit() commits only what this scope began.
class OwnTransaction {
public:
    explicit OwnTransaction(db::Connection &connection)
    {
        if (!connection.InTransaction())
            transaction_.emplace(connection);
    }
    void Commit()
    {
        if (transaction_)
            transaction_->Commit();
    }

private:
    std::optional<db::Transaction> transaction_;
};

} // namespace desk
