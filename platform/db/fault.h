#pragma once

namespace db::testing {

// Fault injection for tests. While an object lives, the Nth call (1-based)
// into the layer that touches the database fails with Unspecified
// "Injected failure" before it reaches the engine; later calls run normally.
// Calls that count: Connection::Open, Execute, ExecuteScalar,
// InsertReturningKey, BeginTrans, CommitTrans; Recordset::Open (on a
// connection), Requery, Update (when it writes) and Delete.
// RollbackTrans, Close and everything in memory never fail, so that cleanup
// paths always run. Scopes nest: the inner one replaces the outer one until
// it ends.
class FailNthCall {
public:
    explicit FailNthCall(int n);
    ~FailNthCall();
    FailNthCall(const FailNthCall &) = delete;
    FailNthCall &operator=(const FailNthCall &) = delete;

    // True once the injected failure has been raised.
    bool fired() const;

private:
    int previous_;
    bool previousFired_;
};

// Called by each counted entry point; raises the injected failure when due.
void countCall();

} // namespace db::testing
