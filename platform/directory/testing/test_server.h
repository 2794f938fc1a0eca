#pragma once

// For tests: the test directory server that the CTest fixture "slapd"
// starts (testing/slapd_server.sh).

namespace directory::testing {

// Its port, 0 when none runs (a test binary started by hand skips).
int TestServerPort();
// How many objects it holds.
int TestServerEntries();

} // namespace directory::testing
