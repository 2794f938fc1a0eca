#pragma once

namespace db {

class Connection;
enum class TransactionLock;

// A transaction as a scope object: begins on construction, commits only when
// Commit() is called, rolls back in its destructor otherwise. A rollback
// failure in the destructor is swallowed: the engine undoes an unfinished
// transaction when the connection closes.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    Transaction(Connection &connection, TransactionLock lock);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void Commit();

private:
    Connection &connection_;
    bool done_ = false;
};

} // namespace db
