#include "platform/db/transaction.h"

#include "platform/db/connection.h"

#include "platform/core/runtime_error.h"

namespace db {

Transaction::Transaction(Connection &connection) : connection_(connection) { connection_.BeginTrans(); }

Transaction::Transaction(Connection &connection, TransactionLock lock) : connection_(connection)
{
    connection_.BeginTrans(lock);
}

Transaction::~Transaction()
{
    if (done_ || !connection_.InTransaction())
        return;
    try {
        connection_.RollbackTrans();
    } catch (const core::RuntimeError &) {
        // Nothing to do from a destructor: the engine drops the unfinished
        // transaction when the connection closes.
    }
}

void Transaction::Commit()
{
    connection_.CommitTrans();
    done_ = true;
}

} // namespace db
