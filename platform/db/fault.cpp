#include "fault.h"

#include "errors.h"

namespace db::testing {

namespace {
// Calls left before the injected failure; 0 when none is armed. The desk
// layer runs on one thread, so plain globals do.
int remaining = 0;
bool hasFired = false;
} // namespace

FailNthCall::FailNthCall(int n) : previous_(remaining), previousFired_(hasFired)
{
    remaining = n;
    hasFired = false;
}

FailNthCall::~FailNthCall()
{
    remaining = previous_;
    hasFired = previousFired_;
}

bool FailNthCall::fired() const { return hasFired; }

void countCall()
{
    if (remaining <= 0 || --remaining > 0)
        return;
    hasFired = true;
    raise(core::errors::Unspecified, QStringLiteral("Injected failure"));
}

} // namespace db::testing
