#include "transaction.h"

#include "connection.h"

#include "core/runtime_error.h"

namespace db {

Transaction::Transaction(Connection &connection) : connection_(connection) { connection_.BeginTrans(); }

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
