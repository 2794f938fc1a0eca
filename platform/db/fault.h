#pragma once

#include "platform/core/fault.h"

namespace db::testing {

// Fault injection for tests, on core's mechanism (core/fault.h). While an
// object lives, the Nth call (1-based) into the layer that touches the
// database fails with Unspecified "Injected failure" before it reaches the
// engine; later calls run normally.
// Calls that count: Connection::Open, Execute, ExecuteScalar,
// InsertReturningKey, BeginTrans, CommitTrans; Recordset::Open (on a
// connection), Requery, Update (when it writes) and Delete.
// RollbackTrans, Close and everything in memory never fail, so that cleanup
// paths always run. Scopes nest: the inner one replaces the outer one until
// it ends. File steps have a switch of their own (FailNthFileStep), so that
// a database test's count does not move when a file helper runs.
class FailNthCall : public core::testing::FailNth {
public:
    explicit FailNthCall(int n);
};

// Called by each counted entry point; raises the injected failure when due.
void CountCall();

} // namespace db::testing
